#include "shell/shell_app.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/app_identity.h"
#include "kelpa_version.h"
#include "lib/app.h"
#include "lib/app_setup.h"
#include "lib/command_host.h"
#include "monitor/monitor_settings.h"
#include "platform/posix/posix_platform.h"
#include "shell/app_context.h"
#include "shell/asset_scheme.h"
#include "shell/desktop_notifier.h"
#include "shell/main_window.h"
#include "shell/page_bridge.h"
#include "shell/shell_services.h"
#include "shell/tray_icon.h"

namespace kelpa::shell {
namespace {

constexpr size_t kContextStackBytes = 8 * 1024 * 1024;

// Everything the event loop's handlers reach, alive until the process ends.
struct Shell {
  explicit Shell(std::vector<std::string> args) : arguments(std::move(args)) { app.desktop = &desktop; }

  std::vector<std::string> arguments;
  bool automation = false;
  AppContext context;
  DesktopNotifier notifier{"Kelpa"};
  platform::HostPlatform host_platform{notifier};
  PageEvents events;
  GtkDesktop desktop{platform::running_program_path(), arguments};
  TrayIcon tray;
  App app{host_platform.platform(), events, tray};
  CommandHost commands;
  CommandBridge bridge{app, commands};
  std::unique_ptr<MainWindow> window;
  bool set_up = false;
};

bool has_argument(const std::vector<std::string>& arguments, std::string_view wanted) {
  for (const auto& argument : arguments) {
    if (argument == wanted) return true;
  }
  return false;
}

// The context is built on a thread of its own with an 8 MiB stack.
AppContext build_context_on_big_stack() {
  struct Job {
    std::optional<AppContext> context;
  } job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStackBytes);
  pthread_t thread;
  auto body = [](void* data) -> void* {
    auto* job = static_cast<Job*>(data);
    try {
      job->context = build_app_context();
    } catch (const std::exception&) {
      job->context.reset();
    }
    return nullptr;
  };
  if (pthread_create(&thread, &attributes, body, &job) != 0) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    std::exit(101);
  }
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fputs("the application context failed during its creation\n", stderr);
    std::exit(101);
  }
  return std::move(*job.context);
}

WebKitWebView* view_for_automation(WebKitAutomationSession*, gpointer data) {
  return static_cast<Shell*>(data)->window->view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  std::string name(kProductName);
  webkit_application_info_set_name(info, name.c_str());
  webkit_application_info_set_version(info, KELPA_VERSION_MAJOR, KELPA_VERSION_MINOR, KELPA_VERSION_PATCH);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(view_for_automation), data);
}

// The web view's storage lives in the local data folder, so the page's settings survive restarts.
WebKitWebContext* new_web_context(Shell& shell) {
  std::string identifier(kAppIdentifier);
  auto folder = shell.host_platform.platform().local_data.folder(identifier);
  WebKitWebsiteDataManager* data = folder ? webkit_website_data_manager_new(
                                                "base-data-directory", (*folder + "/webview").c_str(),
                                                "base-cache-directory", (*folder + "/webview-cache").c_str(), nullptr)
                                          : webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  return context;
}

void on_startup(GApplication* gtk_app, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  WebKitWebContext* web_context = new_web_context(shell);
  register_asset_scheme(web_context, shell.context);
  if (shell.automation) {
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), &shell);
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  shell.bridge.attach(content);
  shell.window = std::make_unique<MainWindow>(GTK_APPLICATION(gtk_app), web_context, content, shell.context, shell.app,
                                              shell.tray, shell.automation);
  shell.events.set_view(shell.window->view());
}

[[noreturn]] void stop_set_up(const std::string& reason) {
  std::fprintf(stderr, "set-up failed: %s\n", reason.c_str());
  std::fflush(nullptr);
  std::_Exit(101);
}

void on_tray_menu_event(Shell& shell, std::string_view item_id) {
  if (item_id == "monitor_toggle") {
    bool stored = toggle_monitor_enabled(shell.app.platform, shell.app.monitor, shell.tray);
    shell.events.emit("monitor-config-changed", Json(stored));
  } else if (item_id == "open") {
    shell.window->show_and_focus();
  } else if (item_id == "quit") {
    // Nothing prevents this exit, also while monitoring or auto-clean keeps the program in the tray.
    g_application_quit(g_application_get_default());
  }
}

// Set-up once the loop runs: the saved settings become the shared states, the tray icon, the disk
// monitor and the folder-size indexer start, then the window shows unless the program was started
// with "--hidden".
void setup_app(Shell& shell) {
  load_shared_states(shell.app);
  TrayHandlers handlers{[&shell](std::string_view id) { on_tray_menu_event(shell, id); },
                        [&shell] { shell.window->show_and_focus(); }};
  if (auto error = shell.tray.setup(is_monitor_enabled(shell.app.monitor), std::move(handlers)); !error.empty()) {
    stop_set_up(error);
  }
  try {
    start_monitor_thread(shell.app);
  } catch (const std::system_error& error) {
    stop_set_up(std::string("the disk monitor's thread cannot be started: ") + error.what());
  }
  try {
    start_prescan_thread(shell.app);
  } catch (const std::system_error& error) {
    stop_set_up(std::string("the folder-size indexer's thread cannot be started: ") + error.what());
  }
  if (!has_argument(shell.arguments, "--hidden")) shell.window->show();
}

int on_command_line(GApplication*, GApplicationCommandLine*, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  if (!shell.set_up) {
    shell.set_up = true;
    setup_app(shell);
  } else {
    // A second start: its arguments are not needed, the running window comes to the front.
    shell.window->show_and_focus();
  }
  return 0;
}

}  // namespace

void run(int argc, char** argv) {
  auto shell = std::make_unique<Shell>(std::vector<std::string>(argv, argv + argc));
  shell->automation = has_argument(shell->arguments, "--automation");
  shell->context = build_context_on_big_stack();

  std::string identifier(kAppIdentifier);
  GtkApplication* gtk_app = gtk_application_new(identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(gtk_app, "startup", G_CALLBACK(on_startup), shell.get());
  g_signal_connect(gtk_app, "command-line", G_CALLBACK(on_command_line), shell.get());
  int status = g_application_run(G_APPLICATION(gtk_app), argc, argv);
  // A removal under way reaches the end of its current item and records what it did; the monitor,
  // the indexer and the explorer's listings stop and are waited for. Running commands end with
  // the process, which destroys nothing they use.
  end_background_threads(shell->app);
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace kelpa::shell
