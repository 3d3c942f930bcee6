#include "shell/win32/shell_app.h"

#include <windows.h>
#include <objbase.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>

#include "base/app_identity.h"
#include "lib/app.h"
#include "lib/app_setup.h"
#include "lib/command_host.h"
#include "monitor/monitor_settings.h"
#include "platform/host_platform.h"
#include "platform/win32/wide.h"
#include "shell/app_context.h"
#include "shell/win32/desktop_services.h"
#include "shell/win32/main_window.h"
#include "shell/win32/page_channel.h"
#include "shell/win32/single_instance.h"
#include "shell/win32/tray_icon.h"
#include "shell/win32/web_view.h"
#include "shell/win32/window_messages.h"

namespace kelpa::shell {
namespace {

constexpr SIZE_T kContextStackBytes = 8 * 1024 * 1024;
// The icon resource in kelpa.rc.
constexpr WORD kIconResource = 1;

// Everything the message loop's handlers reach, alive until the process ends.
struct Shell {
  explicit Shell(std::vector<std::string> args) : arguments(std::move(args)) { app.desktop = &desktop; }

  std::vector<std::string> arguments;
  AppContext context;
  SingleInstance instance;
  TrayIcon tray;
  platform::HostPlatform host_platform{tray};
  PageEvents events;
  Win32Desktop desktop{instance, [this] { tray.remove(); }};
  App app{host_platform.platform(), events, tray};
  CommandHost commands;
  std::unique_ptr<MainWindow> window;
  std::unique_ptr<WebView> web_view;
};

bool has_argument(const std::vector<std::string>& arguments, std::string_view wanted) {
  for (const auto& argument : arguments) {
    if (argument == wanted) return true;
  }
  return false;
}

[[noreturn]] void stop(const std::string& message, int code) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(nullptr);
  std::_Exit(code);
}

// The context is built on a thread of its own with an 8 MiB stack.
AppContext build_context_on_big_stack() {
  struct Job {
    std::optional<AppContext> context;
  } job;
  auto body = [](void* data) -> DWORD {
    auto* job = static_cast<Job*>(data);
    try {
      job->context = build_app_context();
    } catch (const std::exception&) {
      job->context.reset();
    }
    return 0;
  };
  HANDLE thread = CreateThread(nullptr, kContextStackBytes, body, &job, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) stop("unable to create thread with 8MiB stack", 101);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  if (!job.context) stop("the application context failed during its creation", 101);
  return std::move(*job.context);
}

HICON load_icon(HINSTANCE instance, int size_metric) {
  int size = GetSystemMetrics(size_metric);
  return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResource), IMAGE_ICON, size, size, 0));
}

void on_menu_command(Shell& shell, WORD command) {
  if (command == kMenuMonitorToggle) {
    bool stored = toggle_monitor_enabled(shell.app.platform, shell.app.monitor, shell.tray);
    shell.events.emit("monitor-config-changed", Json(stored));
  } else if (command == kMenuOpen) {
    shell.window->show_and_focus();
  } else if (command == kMenuQuit) {
    // Nothing prevents this exit, also while monitoring or auto-clean keeps the program in the tray;
    // a removal under way is let reach the end of its current item once the loop has ended.
    PostQuitMessage(0);
  }
}

// The web view's storage lives in the local data folder, so the page's settings survive restarts.
std::string web_view_folder(Shell& shell) {
  auto folder = shell.host_platform.platform().local_data.folder(kAppIdentifier);
  return folder ? *folder + "\\webview" : std::string();
}

void on_web_view_unavailable(Shell& shell, const std::string& reason) {
  shell.window->show_message(std::wstring(kRuntimeMissingText) + L"\r\n\r\n(" + platform::widen(reason) + L")",
                             kRuntimeDownloadLabel,
                             [&shell] { shell.desktop.open_with_default_handler(std::string(kRuntimeDownloadUrl)); });
}

// Set-up once the window exists: the saved settings become the shared states, the tray icon, the
// disk monitor and the folder-size indexer start, then the window shows unless the program was
// started with "--hidden".
void setup_app(Shell& shell, HICON tray_icon) {
  load_shared_states(shell.app);
  if (auto error = shell.tray.setup(shell.window->handle(), tray_icon, is_monitor_enabled(shell.app.monitor));
      !error.empty()) {
    stop("set-up failed: " + error, 101);
  }
  try {
    start_monitor_thread(shell.app);
  } catch (const std::system_error& error) {
    stop(std::string("the disk monitor's thread cannot be started: ") + error.what(), 101);
  }
  try {
    start_prescan_thread(shell.app);
  } catch (const std::system_error& error) {
    stop(std::string("the folder-size indexer's thread cannot be started: ") + error.what(), 101);
  }
  if (!has_argument(shell.arguments, "--hidden")) shell.window->show();
}

}  // namespace

void run(std::vector<std::string> arguments) {
  auto* shell = new Shell(std::move(arguments));
  // A second start never survives: it hands over before it creates a window, an icon or a thread.
  if (!shell->instance.acquire()) {
    hand_over_to_running_instance();
    std::_Exit(0);
  }
  shell->context = build_context_on_big_stack();
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) stop("COM could not be initialised", 101);

  HINSTANCE instance = GetModuleHandleW(nullptr);
  HICON small_icon = load_icon(instance, SM_CXSMICON);
  WindowHandlers handlers{
      .keeps_running_in_tray = [shell] { return keeps_running_in_tray(shell->app.monitor); },
      .menu_command = [shell](WORD command) { on_menu_command(*shell, command); },
      .tray_right_click = [shell] { shell->tray.open_menu(); },
      .page_line = [shell](const std::string& line) { shell->web_view->post_line(line); },
      .resized =
          [shell] {
            if (shell->web_view) shell->web_view->fit_to_window();
          },
      .taskbar_created = [shell] { shell->tray.restore(); },
      .visibility_changed = [shell](bool visible) { shell->app.main_window_visible = visible; },
  };
  // The indexer reads this from its own thread, so it mirrors the window's visibility; the window
  // starts hidden.
  shell->app.main_window_visible = false;
  shell->window = std::make_unique<MainWindow>(instance, load_icon(instance, SM_CXICON), small_icon,
                                               std::move(handlers));
  if (!shell->window->handle()) stop("the window could not be created", 101);
  shell->events.set_window(shell->window->handle());
  shell->web_view = std::make_unique<WebView>(
      shell->window->handle(), shell->context, shell->app, shell->commands,
      [shell](const std::string& reason) { on_web_view_unavailable(*shell, reason); });
  shell->web_view->start(web_view_folder(*shell));
  setup_app(*shell, small_icon);

  MSG message;
  int status = 0;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  if (message.message == WM_QUIT) status = static_cast<int>(message.wParam);
  shell->tray.remove();
  // A removal under way reaches the end of its current item and records what it did; the monitor,
  // the indexer and the explorer's listings stop and are waited for. Running commands end with
  // the process, which destroys nothing they use.
  end_background_threads(shell->app);
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace kelpa::shell
