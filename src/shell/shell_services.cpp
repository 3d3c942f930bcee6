#include "shell/shell_services.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>

namespace kelpa::shell {

bool GtkDesktop::open_with_default_handler(const std::string& url) {
  GError* error = nullptr;
  bool opened = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
  if (error) g_error_free(error);
  return opened;
}

std::string GtkDesktop::restart() {
  std::vector<char*> argv;
  for (const auto& argument : arguments_) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The file at the program's path, not the running one: after an update that is the new version.
  ::execv(program_.empty() ? "/proc/self/exe" : program_.c_str(), argv.data());
  return std::string("Could not restart: ") + g_strerror(errno);
}

}  // namespace kelpa::shell
