/*
 * Builds three targets relative to the home folder, one per recording folder, each measured child
 * by child so that every entry inside becomes its own sub-item.
 */
#include "scanners/locations/antigravity_recording_targets.h"

#include <array>

#include "scanners/locations/location_rows.h"

namespace kelpa {
namespace {

using enum BaseFolder;
using enum CacheTargetMode;

// Targets are built even when the folders are absent; scan_cache_targets skips any target whose
// path has no metadata.
constexpr std::array<TargetRow, 3> kRecordings = {{
    {"Antigravity Browser Recordings", Home, ".gemini/antigravity/browser_recordings", ChildrenOfFolder},
    {"Antigravity Backup Recordings", Home, ".gemini/antigravity-backup/browser_recordings", ChildrenOfFolder},
    {"Antigravity IDE Recordings", Home, ".gemini/antigravity-ide/browser_recordings", ChildrenOfFolder},
}};

}  // namespace

std::vector<CacheTarget> antigravity_recording_targets(const platform::Environment& env, std::string_view home) {
  return build_targets(env, home, kRecordings);
}

}  // namespace kelpa
