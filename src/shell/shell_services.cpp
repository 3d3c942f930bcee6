#include "shell/shell_services.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "lib/app_identity.h"
#include "lib/command_args.h"
#include "lib/opener_scope.h"

namespace kelpa::shell {
namespace {

Expected<Json> null_or_error(const std::string& error) {
  if (!error.empty()) return Error{error};
  return Json(nullptr);
}

Expected<Json> open_url(const Json& args) {
  CommandArgs reader("shell_open_url", args);
  std::string url = reader.text("url");
  if (!reader.ok()) return Error{reader.error()};
  if (!in_opener_scope(url)) return Error{"Not allowed to open " + url};
  if (!open_with_default_handler(url)) return Error{"Could not open " + url};
  return Json(nullptr);
}

}  // namespace

bool open_with_default_handler(const std::string& url) {
  GError* error = nullptr;
  bool opened = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
  if (error) g_error_free(error);
  return opened;
}

std::string restart_process(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv("/proc/self/exe", argv.data());
  return std::string("Could not restart: ") + g_strerror(errno);
}

std::optional<Expected<Json>> answer_shell_service(platform::LoginItem& login_item, std::string_view name,
                                                   const Json& args) {
  if (name == "shell_version") return Expected<Json>(Json(std::string(kAppVersion)));
  if (name == "shell_autostart_is_enabled") return Expected<Json>(Json(login_item.is_enabled()));
  if (name == "shell_autostart_enable") return null_or_error(login_item.enable());
  if (name == "shell_autostart_disable") return null_or_error(login_item.disable());
  if (name == "shell_open_url") return open_url(args);
  return std::nullopt;
}

}  // namespace kelpa::shell
