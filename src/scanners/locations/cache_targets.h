// The cache-target rows and the sizer that turns them into a category: each row names a known
// folder and how to measure it. Measuring never fails: a folder that cannot be read simply yields
// no item.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "scan/progress.h"
#include "scan/records.h"

namespace kelpa {

// What becomes an item's rows when a cache target is measured.
enum class CacheTargetMode : uint8_t {
  ChromiumCacheDirs = 0,   // the known cache folders directly inside the row folder
  ChildrenOfFolder = 1,    // every direct child
  WholeFolder = 2,         // the folder itself, as one row
  ListedSubpaths = 3,      // each listed sub-path that exists
  LevelDbLostFolders = 4,  // the LevelDB repair folders ("lost") inside a profile's stores
  // Each listed sub-path inside each child folder named for an IDE release ("IntelliJIdea2024.1",
  // an IDE's system folder); other children, such as the Toolbox with the IDEs it installed, are
  // no IDE's system folder and are left out.
  IdeSystemFolders = 5,
};

struct CacheTarget {
  std::string path;
  std::string name;  // the item's display name and its catalogue key
  CacheTargetMode mode = CacheTargetMode::WholeFolder;
  std::vector<std::string> sub_paths;  // ListedSubpaths and IdeSystemFolders only
};

// Measures every row in order; the items that measured more than 0 bytes, in row order, each with
// the given reclaim and its catalogue explanation, and their total.
ScanCategory scan_cache_targets(const platform::Platform& platform, const std::vector<CacheTarget>& rows,
                                Reclaim reclaim, ProgressContext& context, bool skip_node_modules);

}  // namespace kelpa
