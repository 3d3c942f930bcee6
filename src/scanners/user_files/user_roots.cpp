/*
 * Builds the user folders to search and removes repeats, by on-disk identity where it can be read
 * and by path equality otherwise.
 */
#include "scanners/user_files/user_roots.h"

#include <algorithm>

#include "base/win_path.h"
#include "scan/path_helpers.h"

namespace kelpa {

std::vector<std::string> user_roots(const platform::Platform& platform, std::string_view home) {
  std::vector<std::string> roots;
  for (const char* name : {"Downloads", "Desktop", "Documents"}) roots.push_back(win_path::join(home, name));
  // The OneDrive folders are added only when non_empty_var yields a value.
  if (auto one_drive = non_empty_var(platform.env, "OneDrive")) {
    for (const char* name : {"Desktop", "Documents"}) roots.push_back(win_path::join(*one_drive, name));
  }
  return distinct_folders(platform.fs, std::move(roots));
}

std::vector<std::string> distinct_folders(const platform::FileSystem& fs, std::vector<std::string> folders) {
  std::vector<std::string> kept;
  std::vector<platform::FileId> ids;
  for (auto& folder : folders) {
    bool repeated = false;
    // The two checks are separate. A folder with an identity is compared only with earlier
    // identities, and one without is compared only with kept paths. So a folder without an
    // identity never matches a kept folder reached through another spelling.
    if (auto id = fs.file_id(folder)) {
      repeated = std::find(ids.begin(), ids.end(), *id) != ids.end();
      if (!repeated) ids.push_back(*id);
    } else {
      repeated = std::any_of(kept.begin(), kept.end(), [&](const auto& k) { return win_path::paths_equal(k, folder); });
    }
    if (!repeated) kept.push_back(std::move(folder));
  }
  return kept;
}

}  // namespace kelpa
