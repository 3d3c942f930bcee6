/*
 * Builds the creative-app cache targets from a fixed table through build_targets, which resolves
 * each row's base folder and path into a CacheTarget.
 */
#include "scanners/locations/creative_cache_targets.h"

#include <array>

#include "scanners/locations/location_rows.h"

namespace kelpa {
namespace {

using enum BaseFolder;
using enum CacheTargetMode;

// Joined to the row folder; each listed sub-path becomes a row only if it exists.
constexpr std::array<std::string_view, 2> kAdobeMedia = {"Common/Media Cache", "Common/Media Cache Files"};
constexpr std::array<std::string_view, 2> kAdobeLogs = {"Sonar", "LogTransport2CC"};
constexpr std::array<std::string_view, 2> kAutodesk = {"CER", "Web Services"};

// Fields in order: display name, base folder, path below it, mode, sub-paths.
constexpr std::array<TargetRow, 4> kCreative = {{
    {"Adobe Media Cache", Roaming, "Adobe", ListedSubpaths, kAdobeMedia},
    {"Adobe Camera Raw Cache", Local, "Adobe/CameraRaw/Cache", WholeFolder},
    {"Adobe Diagnostic Logs", Local, "Adobe", ListedSubpaths, kAdobeLogs},
    {"Autodesk CER Cache", Local, "Autodesk", ListedSubpaths, kAutodesk},
}};

}  // namespace

std::vector<CacheTarget> creative_cache_targets(const platform::Environment& env, std::string_view home) {
  return build_targets(env, home, kCreative);
}

}  // namespace kelpa
