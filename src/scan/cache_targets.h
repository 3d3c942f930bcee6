// Rows of the known-location lists and the sizer that turns cache-target rows into a category.
// The list builders only name folders; everything here that reads the disk never fails: a folder
// that cannot be read simply yields no item.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/progress.h"
#include "scan/records.h"

namespace kelpa {

// A system junk folder; its item is always reclaim "free".
struct JunkLocation {
  std::string name;
  std::string path;
};

// A developer or AI cache folder with the reclaim its item carries.
struct CacheLocation {
  std::string path;
  std::string name;
  Reclaim reclaim = Reclaim::Free;
};

// What becomes an item's rows when a cache target is measured.
enum class CacheTargetMode : uint8_t {
  ChromiumCacheDirs = 0,   // the known cache folders directly inside the row folder
  ChildrenOfFolder = 1,    // every direct child
  WholeFolder = 2,         // the folder itself, as one row
  ListedSubpaths = 3,      // each listed sub-path that exists
  LevelDbLostFolders = 4,  // the LevelDB repair folders ("lost") inside a profile's stores
};

struct CacheTarget {
  std::string path;
  std::string name;  // the item's display name and its catalogue key
  CacheTargetMode mode = CacheTargetMode::WholeFolder;
  std::vector<std::string> sub_paths;  // ListedSubpaths only
};

// Compared exactly with the whole folder name; of "Service Worker" only "CacheStorage" counts.
inline constexpr std::array<std::string_view, 18> CHROMIUM_CACHE_DIR_NAMES = {
    "logs",           "Cache",           "GPUCache",          "Crashpad",           "Code Cache",
    "CachedData",     "ShaderCache",     "blob_storage",      "GrShaderCache",      "Service Worker",
    "DawnWebGPUCache", "DawnGraphiteCache", "GraphiteDawnCache", "CachedProfilesData", "GPUPersistentCache",
    "component_crx_cache", "CachedExtensionVSIXs", "extensions_crx_cache",
};

// The profile stores in which LevelDB leaves its "lost" repair folders.
inline constexpr std::array<std::string_view, 7> LEVELDB_PROFILE_STORES = {
    "IndexedDB", "Sync Data", "Local Storage", "Extension State", "Session Storage", "shared_proto_db",
    "Local Extension Settings",
};

// Measures every row in order; the items that measured more than 0 bytes, in row order, each with
// the given reclaim and its catalogue explanation, and their total.
ScanCategory scan_cache_targets(const platform::Platform& platform, const std::vector<CacheTarget>& rows,
                                Reclaim reclaim, ProgressContext& context, bool skip_node_modules);

// Appends the "lost" folders inside the profile stores found up to three levels below `folder`.
void find_profile_lost_folders(const platform::FileSystem& fs, std::string_view folder, uint32_t depth,
                               std::vector<std::string>& found);
// Appends the folders named "lost" up to three levels below `folder`, without entering them.
void find_lost_folders(const platform::FileSystem& fs, std::string_view folder, uint32_t depth,
                       std::vector<std::string>& found);

}  // namespace kelpa
