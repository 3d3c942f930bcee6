// What Kelpa knows of Chromium-style app and browser folders: the cache folders an app keeps
// directly inside its folder, the cache sub-paths of a browser's user-data folder, and the LevelDB
// repair folders ("lost") left in a profile's stores after a crash. Reading never fails: a folder
// that cannot be read gives nothing.
//   an app folder holding "Cache", "GPUCache" and "User"  => rows "Cache" and "GPUCache"
//   "User Data\Default\IndexedDB\x.leveldb\lost"           => a row named "Default / IndexedDB / x.leveldb"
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

// Compared exactly with the whole folder name; of "Service Worker" only "CacheStorage" counts.
inline constexpr std::array<std::string_view, 18> CHROMIUM_CACHE_DIR_NAMES = {
    "logs",
    "Cache",
    "GPUCache",
    "Crashpad",
    "Code Cache",
    "CachedData",
    "ShaderCache",
    "blob_storage",
    "GrShaderCache",
    "Service Worker",
    "DawnWebGPUCache",
    "DawnGraphiteCache",
    "GraphiteDawnCache",
    "CachedProfilesData",
    "GPUPersistentCache",
    "component_crx_cache",
    "CachedExtensionVSIXs",
    "extensions_crx_cache",
};

// The cache folders measured inside a browser's user-data folder. None of them names or holds a
// profile store, so a browser's recovery dumps row never counts what its cache row counts.
inline constexpr std::array<std::string_view, 8> CHROMIUM_PROFILE_SUBPATHS = {
    "Default/Cache", "Default/Code Cache", "Default/GPUCache",    "Default/Service Worker/CacheStorage",
    "GrShaderCache", "ShaderCache",        "component_crx_cache", "GraphiteDawnCache",
};

// The profile stores in which LevelDB leaves its "lost" repair folders.
inline constexpr std::array<std::string_view, 7> LEVELDB_PROFILE_STORES = {
    "IndexedDB",
    "Sync Data",
    "Local Storage",
    "Extension State",
    "Session Storage",
    "shared_proto_db",
    "Local Extension Settings",
};

// The folders of CHROMIUM_CACHE_DIR_NAMES directly inside `folder`, measured, in listing order;
// links are not entered. Nothing once the scan is cancelled.
std::vector<SubItem> chromium_cache_dir_rows(const platform::Platform& platform, const std::string& folder,
                                             ProgressContext& context, bool skip_node_modules);

// The "lost" folders in the profile stores below `folder`, measured in path order, each named by
// its parent's position below `folder`. Measuring stops when the scan is cancelled.
std::vector<SubItem> leveldb_lost_folder_rows(const platform::Platform& platform, const std::string& folder,
                                              ProgressContext& context, bool skip_node_modules);

// Appends the "lost" folders inside the profile stores found up to three levels below `folder`.
void find_profile_lost_folders(const platform::FileSystem& fs, std::string_view folder, uint32_t depth,
                               std::vector<std::string>& found);
// Appends the folders named "lost" up to three levels below `folder`, without entering them.
void find_lost_folders(const platform::FileSystem& fs, std::string_view folder, uint32_t depth,
                       std::vector<std::string>& found);

}  // namespace kelpa
