// The known-location rows and the tables they are built from: each row's folder is its base joined
// with a relative text written exactly as the list gives it ("/" separators included, which Windows
// treats like "\"). A location row is measured as one folder; a cache target by its own mode.
#pragma once

#include <cstdint>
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

// Which children of a location row's folder the row offers. A tool's folder often keeps the
// user's settings, tokens or stored data beside what the tool downloads or rebuilds by itself, so
// a row offers only what the tool documents as its cache.
enum class Offer : uint8_t {
  EveryChild,
  NamedChildren,  // only the children the row names
  AllButNamed,    // every child but those the row names
  // Every child, but of a child folder that holds entries the row names, only its other entries.
  AllButNamedGrandchildren,
  SettledChildren,  // the children nothing was written in for a day
  RemoteDownloads,  // a Maven repository without what Maven's records show came from no remote
  FeedPackages,     // a NuGet packages folder without what NuGet's records show came from no feed
};

// How long a Temp item stays left out after anything in it was written: a day, the usual cleaner
// default, since a program may still use what it wrote today (a mail attachment edited in place).
inline constexpr uint64_t kSettledSeconds = 86'400;

// A known folder measured whole, with the reclaim its item carries.
struct CacheLocation {
  std::string path;
  std::string name;  // the item's display name and its catalogue key
  Reclaim reclaim = Reclaim::Free;
  Offer offer = Offer::EveryChild;
  std::vector<std::string> names;  // the children NamedChildren and AllButNamed name
};

// The system junk rows: locations whose items are always reclaim "free".
using JunkLocation = CacheLocation;

// The table form of a location list.
struct LocationRow {
  std::string_view name;
  BaseFolder base;
  std::string_view relative;
  Reclaim reclaim = Reclaim::Free;
  Offer offer = Offer::EveryChild;
  std::span<const std::string_view> names = {};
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
