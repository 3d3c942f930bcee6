#include "clean/changed_since_scan.h"

#include <algorithm>

#include "base/win_path.h"
#include "scanners/locations/system_junk_locations.h"
#include "scanners/projects/project_activity.h"
#include "scanners/projects/project_deps.h"

namespace kelpa {
namespace {

constexpr uint64_t kNsPerSecond = 1'000'000'000;

// Below a folder whose row offers only the children nothing was written in for a day.
bool below_settled_row(const platform::Environment& env, std::string_view home, std::string_view canonical) {
  for (const auto& row : system_junk_locations(env, home)) {
    if (row.offer == Offer::SettledChildren && !win_path::paths_equal(row.path, canonical) &&
        win_path::starts_with_components(canonical, row.path)) {
      return true;
    }
  }
  return false;
}

}  // namespace

platform::KeepChanged changed_since_scan(const platform::Platform& platform, std::string_view home,
                                         std::optional<uint64_t> scan_started_ms, std::string_view canonical) {
  platform::KeepChanged keep;
  if (!scan_started_ms) return keep;
  uint64_t started_ns = *scan_started_ms * 1'000'000;
  // A write just after the scan began never looks older than it.
  keep.changed_from_ns = started_ns > platform::kStampLagNs ? started_ns - platform::kStampLagNs : 0;
  if (below_settled_row(platform.env, home, canonical)) {
    uint64_t now = platform.clock.wall_seconds();
    keep.written_from_ns = (now > kSettledSeconds ? now - kSettledSeconds : 0) * kNsPerSecond;
  }
  return keep;
}

bool project_worked_on_since(const platform::FileSystem& fs, std::string_view canonical, uint64_t since_seconds) {
  // The dependency folder itself, or a folder at its top that the row offers in its place.
  std::string_view folder = canonical;
  for (int level = 0; level < 2; ++level) {
    auto name = win_path::file_name(folder);
    auto project = win_path::parent(folder);
    if (!name || !project) return false;
    auto names = dependency_dir_names(fs, *project);
    if (std::find(names.begin(), names.end(), *name) != names.end())
      return last_activity(fs, *project) >= since_seconds;
    folder = *project;
  }
  return false;
}

}  // namespace kelpa
