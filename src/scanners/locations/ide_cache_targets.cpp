#include "scanners/locations/ide_cache_targets.h"

#include <array>

#include "scan/path_helpers.h"
#include "scanners/locations/editor_dirs.h"
#include "scanners/locations/location_rows.h"

namespace kelpa {
namespace {

using enum BaseFolder;
using enum CacheTargetMode;

constexpr std::array<std::string_view, 1> kZedSubpaths = {"cache"};
// What an IDE's system folder holds that the IDE rebuilds by itself. Beside these lie its Local
// History (the only record of past edits), plugins of older releases and project state.
constexpr std::array<std::string_view, 4> kJetBrainsSubpaths = {"caches", "index", "log", "tmp"};

constexpr std::array<TargetRow, 2> kOtherIdes = {{
    {"JetBrains IDE Caches", Local, "JetBrains", IdeSystemFolders, kJetBrainsSubpaths},
    {"Zed Editor Cache", Local, "Zed", ListedSubpaths, kZedSubpaths},
}};

}  // namespace

std::vector<CacheTarget> ide_profile_rows(std::span<const std::string_view> editor_names,
                                          const platform::Environment& env, std::string_view home) {
  std::vector<CacheTarget> rows;
  for (auto name : editor_names) {
    rows.push_back({roaming_appdata_path(env, home, name), std::string(name), ChromiumCacheDirs, {}});
  }
  return rows;
}

std::vector<CacheTarget> ide_cache_targets(const platform::Environment& env, std::string_view home) {
  auto rows = ide_profile_rows(EDITOR_DIRS, env, home);
  auto others = build_targets(env, home, kOtherIdes);
  rows.insert(rows.end(), others.begin(), others.end());
  return rows;
}

}  // namespace kelpa
