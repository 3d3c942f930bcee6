// appLeftovers: data folders of apps that are no longer installed, in three areas, in this order:
//   "Uninstalled App Data (Roaming)"  APPDATA's folders, judged by name           rows "review"
//   "Uninstalled App Data (Local)"    LOCALAPPDATA's folders, judged by name      rows "review"
//   "Uninstalled Store App Data"      LOCALAPPDATA\Packages, judged by package    rows "confirmed"
// A folder is reported only when it takes at least 1 MiB. By name: with "zoomworkplace" installed,
// Roaming\Zoom is not reported (contained in an installed name), and neither is ZoomData with
// "zoom" installed (it contains one); names shorter than 4 letters and digits, and the skip
// names, are never reported, nor is a folder a known-location row counts (Local\CrashDumps is a
// system junk row's), nor a tool manager's folder (Local\pipx holds the tools pipx installed), nor
// a folder the user's PATH leads into (Local\Volta with Local\Volta\bin on the PATH). By package:
// a Packages folder is reported when the package query ran and does not list its family.
#pragma once

#include <array>
#include <string_view>

#include "platform/platform.h"
#include "scan/progress.h"
#include "scan/records.h"
#include "scanners/apps/installed_apps.h"

namespace kelpa {

// Normalised folder names the name test never reports: system, vendor and tool folders shared by
// many apps.
inline constexpr std::array<std::string_view, 43> kLeftoverSkipNames = {
    "microsoft",
    "windows",
    "packages",
    "programs",
    "temp",
    "comms",
    "connecteddevicesplatform",
    "d3dscache",
    "peerdistrepub",
    "squirreltemp",
    "virtualstore",
    "publishers",
    "tiledatalayer",
    "google",
    "adobe",
    "mozilla",
    "apple",
    "applecomputer",
    "intel",
    "nvidia",
    "amd",
    "realtek",
    "dolby",
    "onedrive",
    "icloud",
    "docker",
    "github",
    "npm",
    "npmcache",
    "pip",
    "pnpm",
    "yarn",
    "nuget",
    "jetbrains",
    "electron",
    "electronbuilder",
    "nodegyp",
    "python",
    "pypoetry",
    "ollama",
    "identities",
    "openai",
    "anthropic",
};

inline constexpr uint64_t kLeftoverMinimumBytes = 1'048'576;

// Builds the index first, then looks at the areas. Never fails: whatever cannot be read leaves
// the answer emptier. Once the scan is cancelled the sizer answers 0, so nothing more is reported.
ScanCategory scan_app_leftovers(const platform::Platform& platform, std::string_view home, ProgressContext& progress,
                                bool skip_node_modules);

// The same over a given index.
ScanCategory app_leftovers_for(const platform::Platform& platform, const InstalledAppIndex& index,
                               std::string_view home, ProgressContext& progress, bool skip_node_modules);

}  // namespace kelpa
