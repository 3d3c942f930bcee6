#include "clean/protected_paths.h"

#include <string>

#include "scan/folder_walk.h"
#include "scan/keep_list.h"

namespace kelpa {

namespace {

// Spelling a path out costs its whole length, and a removal's walk asks of every entry it meets;
// only a text that holds a protected name's last part can name one, however it is spelled.
bool may_name_protected(std::string_view path) {
  for (std::string_view name : kProtectedNames) {
    auto slash = name.rfind('/');
    if (path.find(slash == std::string_view::npos ? name : name.substr(slash + 1)) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool is_protected_path(std::string_view path) {
  if (!may_name_protected(path)) return false;
  std::string n = normalize_keep_path(path);
  for (std::string_view name : kProtectedNames) {
    std::string tail = "/";
    tail += name;
    if (n == name || n.ends_with(tail) || n.find(tail + "/") != std::string::npos) return true;
  }
  return false;
}

FolderSurvey survey_folder_for_removal(const platform::Platform& platform, std::string_view folder,
                                       std::function<bool(std::string_view)> flag) {
  WalkSettings settings;
  settings.flag = std::move(flag);
  SizeAndFiles walked = walk_folder(platform, folder, 0, settings);
  return {walked.bytes, walked.flagged, walked.holds_mount_point};
}

}  // namespace kelpa
