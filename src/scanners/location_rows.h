// The folders the known-location lists are built on, and the table form of the cache-target lists:
// each row's folder is its base joined with a relative text written exactly as the list gives it
// ("/" separators included, which Windows treats like "\").
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/cache_targets.h"

namespace kelpa {

enum class BaseFolder {
  Home,     // the home folder handed to the builder
  Local,    // local_appdata_path
  Roaming,  // roaming_appdata_path
  Windir,   // WINDIR, else C:\Windows
  Sdk,      // ANDROID_HOME, else ANDROID_SDK_ROOT, else home\AppData/Local/Android/Sdk
};

// base joined with relative.
//   (Windir, "Temp") with WINDIR unset => "C:\Windows\Temp"
std::string location_path(const platform::Environment& env, std::string_view home, BaseFolder base,
                          std::string_view relative);

struct JunkRow {
  std::string_view name;
  BaseFolder base;
  std::string_view relative;
};

struct CacheRow {
  std::string_view name;
  BaseFolder base;
  std::string_view relative;
  Reclaim reclaim;
};

struct TargetRow {
  std::string_view name;
  BaseFolder base;
  std::string_view relative;
  CacheTargetMode mode;
  std::span<const std::string_view> sub_paths = {};
};

std::vector<JunkLocation> build_junk_locations(const platform::Environment& env, std::string_view home,
                                               std::span<const JunkRow> table);
std::vector<CacheLocation> build_cache_locations(const platform::Environment& env, std::string_view home,
                                                 std::span<const CacheRow> table);
std::vector<CacheTarget> build_targets(const platform::Environment& env, std::string_view home,
                                       std::span<const TargetRow> table);

}  // namespace kelpa
