/*
 * Resolves the user's and the system's folders from environment variables on each call. When a
 * variable is unset or empty, it falls back to a path under the home folder or to "C:\Windows". It
 * lists the other attached drives by asking the file system about each letter from A to Z. It also
 * holds a name-normalising helper and a folder-exists check.
 */
#include "scan/path_helpers.h"

#include "base/win_path.h"

namespace kelpa {

std::optional<std::string> non_empty_var(const platform::Environment& env, std::string_view name) {
  auto value = env.var(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::optional<std::string> home_dir(const platform::Environment& env) {
  auto value = non_empty_var(env, "USERPROFILE");
  // A relative USERPROFILE is refused just as an empty one is, so no path is ever built on a
  // relative base.
  if (!value || !win_path::is_absolute(*value)) return std::nullopt;
  return value;
}

namespace {
std::string appdata_path(const platform::Environment& env, std::string_view variable, std::string_view fallback,
                         std::string_view home, std::string_view relative) {
  auto base = non_empty_var(env, variable);
  // With the variable unset or empty, the base is home joined with the fallback; for example, with
  // LOCALAPPDATA unset the result is join(join(home, "AppData/Local"), relative).
  return win_path::join(base ? *base : win_path::join(home, fallback), relative);
}
}  // namespace

std::string local_appdata_path(const platform::Environment& env, std::string_view home, std::string_view relative) {
  return appdata_path(env, "LOCALAPPDATA", "AppData/Local", home, relative);
}

std::string roaming_appdata_path(const platform::Environment& env, std::string_view home, std::string_view relative) {
  return appdata_path(env, "APPDATA", "AppData/Roaming", home, relative);
}

std::string system_program(const platform::Environment& env, std::string_view relative) {
  return win_path::join(non_empty_var(env, "SystemRoot").value_or("C:\\Windows"), relative);
}

std::vector<std::string> attached_drive_roots(const platform::Environment& env, const platform::FileSystem& fs) {
  // Set but empty names no drive, so every root is taken for the system's and none is listed: with
  // the system drive unknown, no other drive is offered for cleaning.
  std::string system = env.var("SystemDrive").value_or("C:");
  // Only ASCII letters are upper-cased, so "d:" matches the root "D:\" in the prefix test below.
  for (char& c : system) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  std::vector<std::string> roots;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string root{letter, ':', '\\'};
    // A root is skipped when it begins with the system text: "D:" skips "D:\", and an empty text
    // skips every root.
    if (root.compare(0, system.size(), system) == 0) continue;
    auto type = fs.drive_type(root);
    if (type == platform::DriveType::Removable || type == platform::DriveType::Fixed) roots.push_back(root);
  }
  return roots;
}

std::string normalize_app_name(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out.push_back(c);
    else if (c >= 'a' && c <= 'z') out.push_back(c);
    else if (c >= 'A' && c <= 'Z') out.push_back(static_cast<char>(c - 'A' + 'a'));
  }
  return out;
}

bool is_existing_folder(const platform::FileSystem& fs, std::string_view path) {
  auto meta = fs.metadata(path, true);
  return meta && meta->is_directory();
}

}  // namespace kelpa
