#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/posix/posix_platform.h"

namespace kelpa::platform {
namespace {

// A desktop entry's Exec argument: quoted with the reserved characters backslash-escaped, then
// every backslash doubled by the string-value escape that readers undo first.
std::string exec_argument(std::string_view arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : quoted) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string XdgLoginItem::entry_path_from_environment(std::string_view file_name) {
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    config = std::string(home) + "/.config";
  } else {
    return {};
  }
  return config + "/autostart/" + std::string(file_name);
}

bool XdgLoginItem::is_enabled() const {
  return !entry_path_.empty() && ::access(entry_path_.c_str(), F_OK) == 0;
}

std::string XdgLoginItem::enable() {
  if (entry_path_.empty()) return "unknown path";
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(entry_path_).parent_path(), ec);
  if (ec) return ec.message();
  std::string entry = "[Desktop Entry]\nType=Application\nName=Kelpa\nExec=" + exec_argument(executable_) +
                      " --hidden\nX-GNOME-Autostart-enabled=true\n";
  PosixLocalData writer("");
  return writer.replace_file(entry_path_, entry);
}

std::string XdgLoginItem::disable() {
  if (entry_path_.empty()) return "unknown path";
  if (::unlink(entry_path_.c_str()) != 0 && errno != ENOENT) return std::strerror(errno);
  return {};
}

}  // namespace kelpa::platform
