/*
 * Turns start-at-login on and off through a desktop entry in the user's autostart folder. enable
 * writes an entry that starts the executable with --hidden, disable removes it, and is_enabled
 * only checks that it exists. An empty entry path makes is_enabled answer false and makes both
 * changes fail.
 */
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
  // For a"b\c the first pass gives "a\"b\\c", and the second doubles each backslash, giving
  // "a\\"b\\\\c" in the file.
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
  // A relative XDG_CONFIG_HOME or HOME is ignored. HOME=/home/u with app.desktop gives
  // /home/u/.config/autostart/app.desktop, and having neither gives the empty path.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    config = std::string(home) + "/.config";
  } else {
    return {};
  }
  return config + "/autostart/" + std::string(file_name);
}

Expected<bool, IoError> XdgLoginItem::is_enabled() const {
  if (entry_path_.empty()) return false;
  if (::access(entry_path_.c_str(), F_OK) == 0) return true;
  // A missing file or parent means off; any other failure, such as denied search permission, is
  // reported as an error.
  if (errno == ENOENT || errno == ENOTDIR) return false;
  return io_failure(std::strerror(errno));
}

std::optional<IoError> XdgLoginItem::enable() {
  if (entry_path_.empty()) return io_failure("unknown path");
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(entry_path_).parent_path(), ec);
  if (ec) return io_failure(ec.message());
  std::string entry = "[Desktop Entry]\nType=Application\nName=Kelpa\nExec=" + exec_argument(executable_) +
                      " --hidden\nX-GNOME-Autostart-enabled=true\n";
  PosixLocalData writer("");
  return writer.replace_file(entry_path_, entry);
}

std::optional<IoError> XdgLoginItem::disable() {
  if (entry_path_.empty()) return io_failure("unknown path");
  // A file that is already gone counts as success, so disabling twice does no harm.
  if (::unlink(entry_path_.c_str()) != 0 && errno != ENOENT) return io_failure(std::strerror(errno));
  return std::nullopt;
}

}  // namespace kelpa::platform
