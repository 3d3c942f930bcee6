// The known-location rows and the tables they are built from: each row's folder is its base joined
// with a relative text written exactly as the list gives it ("/" separators included, which Windows
// treats like "\"). A location row is measured as one folder; a cache target by its own mode.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "scanners/locations/cache_targets.h"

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

// A known folder measured whole, with the reclaim its item carries.
struct CacheLocation {
  std::string path;
  std::string name;  // the item's display name and its catalogue key
  Reclaim reclaim = Reclaim::Free;
};

// The system junk rows: locations whose items are always reclaim "free".
using JunkLocation = CacheLocation;

// The table form of a location list.
struct LocationRow {
  std::string_view name;
  BaseFolder base;
  std::string_view relative;
  Reclaim reclaim = Reclaim::Free;
};

// The table form of a cache-target list.
struct TargetRow {
  std::string_view name;
  BaseFolder base;
  std::string_view relative;
  CacheTargetMode mode;
  std::span<const std::string_view> sub_paths = {};
};

std::vector<CacheLocation> build_locations(const platform::Environment& env, std::string_view home,
                                           std::span<const LocationRow> table);
std::vector<CacheTarget> build_targets(const platform::Environment& env, std::string_view home,
                                       std::span<const TargetRow> table);

}  // namespace kelpa
