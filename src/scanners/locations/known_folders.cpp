/*
 * Gathers every folder path named by the location and target lists, whether or not it exists,
 * without removing duplicates. Each location row gives its path. Each target gives folders by
 * mode: its own folder for WholeFolder, ChildrenOfFolder and IdeSystemFolders, and each joined
 * sub-path for ListedSubpaths. ChromiumCacheDirs and LevelDbLostFolders give nothing, since their
 * folders are found only by listing.
 */
#include "scanners/locations/known_folders.h"

#include "base/win_path.h"
#include "scanners/locations/ai_app_cache_targets.h"
#include "scanners/locations/ai_cache_locations.h"
#include "scanners/locations/ai_tool_log_targets.h"
#include "scanners/locations/antigravity_recording_targets.h"
#include "scanners/locations/browser_app_cache_targets.h"
#include "scanners/locations/creative_cache_targets.h"
#include "scanners/locations/developer_cache_locations.h"
#include "scanners/locations/gemini_nano_model_target.h"
#include "scanners/locations/ide_cache_targets.h"
#include "scanners/locations/system_junk_locations.h"
#include "scanners/locations/vm_image_targets.h"

namespace kelpa {

std::vector<std::string> known_location_folders(const platform::Environment& env, std::string_view home) {
  std::vector<std::string> folders;
  for (const auto& list :
       {system_junk_locations(env, home), developer_cache_locations(env, home), ai_cache_locations(env, home)}) {
    for (const auto& row : list) folders.push_back(row.path);
  }
  // Targets start with the IDE rows, and the other target lists follow in the order written.
  auto targets = ide_cache_targets(env, home);
  for (auto more :
       {ai_app_cache_targets(env, home), ai_tool_log_targets(env, home), antigravity_recording_targets(env, home),
        creative_cache_targets(env, home), browser_app_cache_targets(env, home), vm_image_targets(env, home)}) {
    targets.insert(targets.end(), more.begin(), more.end());
  }
  // The Chrome model folder is the last target.
  targets.push_back(gemini_nano_model_target(env, home));
  for (const auto& target : targets) {
    switch (target.mode) {
      case CacheTargetMode::WholeFolder:
      case CacheTargetMode::ChildrenOfFolder:
      case CacheTargetMode::IdeSystemFolders: folders.push_back(target.path); break;
      case CacheTargetMode::ListedSubpaths:
        // Joined without an existence check; e.g. the roaming "Adobe" folder plus "Common/Media
        // Cache".
        for (const auto& part : target.sub_paths) folders.push_back(win_path::join(target.path, part));
        break;
      case CacheTargetMode::ChromiumCacheDirs:
      case CacheTargetMode::LevelDbLostFolders: break;
    }
  }
  return folders;
}

}  // namespace kelpa
