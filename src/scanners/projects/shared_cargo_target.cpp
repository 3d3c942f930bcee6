/*
 * Decides whether a folder may be offered as a shared Cargo target by a chain of refusals. The
 * text is checked first, then cargo's marks on disk. After that the folder must not be a root, the
 * home folder or above it, or a user folder, and it must not hold a project or files cargo did not
 * write. Each helper answers true when a lookup fails, so a folder that cannot be checked is
 * refused.
 */
#include "scanners/projects/shared_cargo_target.h"

#include <string>
#include <vector>

#include "base/win_path.h"
#include "scan/path_helpers.h"
#include "scanners/projects/build_output_marks.h"
#include "scanners/projects/projects.h"

namespace kelpa {
namespace {

bool is_root_or_above_home(const platform::FileSystem& fs, std::string_view home, std::string_view folder) {
  auto real = fs.real_location(folder);
  // A path that cannot be resolved, or one with no parent such as a drive root or share, counts as
  // a root.
  if (!real || !win_path::parent(*real)) return true;
  auto real_home = fs.real_location(home);
  // True when home begins with the folder's components: C:\Users against home C:\Users\ana is
  // refused. An unresolvable home is compared as given.
  return win_path::starts_with_components(real_home ? std::string_view(*real_home) : home, *real);
}

bool is_user_folder(const platform::Platform& platform, std::string_view home, std::string_view folder) {
  // Compares file identities rather than spellings, so a link or another path to Documents still
  // matches. A folder without an identity is refused.
  auto id = platform.fs.file_id(folder);
  if (!id) return true;
  std::vector<std::string> user_folders;
  for (std::string_view name : kUserFolderNames) user_folders.push_back(win_path::join(home, name));
  for (std::string_view name : kProjectRootNames) user_folders.push_back(win_path::join(home, name));
  // OneDrive's own folder, Desktop and Documents join the list only when the variable is set and
  // non-empty.
  if (auto one_drive = non_empty_var(platform.env, "OneDrive")) {
    user_folders.push_back(*one_drive);
    for (std::string_view name : {"Desktop", "Documents"}) user_folders.push_back(win_path::join(*one_drive, name));
  }
  for (const auto& user_folder : user_folders) {
    auto other = platform.fs.file_id(user_folder);
    if (other && *other == *id) return true;
  }
  return false;
}

// Files at the top other than cargo's tag and hidden records, or a project in the folder or in one
// of its folders.
bool holds_users_files(const platform::FileSystem& fs, std::string_view folder) {
  if (is_project_dir(fs, folder)) return true;
  bool foreign = false;
  std::vector<std::string> children;
  auto failure = fs.list_dir(folder, [&](const platform::DirEntry& entry) {
    // A linked directory falls to the else branch, so a link whose name does not start with "."
    // counts as a user's file.
    if (entry.is_directory() && !entry.is_name_surrogate()) {
      children.push_back(win_path::join(folder, entry.name));
    } else if (entry.name != "CACHEDIR.TAG" && !entry.name.starts_with('.')) {
      foreign = true;
    }
  });
  // A folder that cannot be listed is treated as holding user files.
  if (failure || foreign) return true;
  // Only the direct subfolders are checked for projects, not deeper levels.
  for (const auto& child : children) {
    if (is_project_dir(fs, child)) return true;
  }
  return false;
}

}  // namespace

bool is_shared_cargo_target(const platform::Platform& platform, std::string_view home, std::string_view folder) {
  // Rejects control characters in the path before touching the file system.
  if (win_path::has_control_character(folder) || !has_cargo_marks(platform.fs, folder)) return false;
  return !is_root_or_above_home(platform.fs, home, folder) && !is_user_folder(platform, home, folder) &&
         !holds_users_files(platform.fs, folder);
}

}  // namespace kelpa
