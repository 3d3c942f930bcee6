#include "clean/protected_paths.h"

#include <string>

#include "scan/folder_walk.h"
#include "scan/keep_list.h"

namespace kelpa {

bool is_protected_path(std::string_view path) {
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
