/*
 * Builds the browser and desktop app cache targets. Each browser entry expands at compile time
 * into two rows on the same user-data folder: one in the lost-LevelDB-folder mode under the
 * recovery dumps name, and one that measures the shared Chromium profile subpaths. Those subpaths
 * hold no profile store, so the two rows do not count the same bytes. App rows follow, each with
 * the measuring mode suited to its folder.
 */
#include "scanners/locations/browser_app_cache_targets.h"

#include <array>

#include "scanners/locations/chromium_profiles.h"
#include "scanners/locations/location_rows.h"

namespace kelpa {
namespace {

using enum BaseFolder;
using enum CacheTargetMode;

struct Browser {
  std::string_view name;
  std::string_view user_data;  // below the local application-data folder
  // Display name of the browser's second row, the one built in the lost-LevelDB-folder mode.
  std::string_view recovery_dumps;
};

constexpr std::array<Browser, 6> kBrowsers = {{
    {"Google Chrome", "Google/Chrome/User Data", "Chrome Recovery Dumps"},
    {"Google Chrome Canary", "Google/Chrome SxS/User Data", "Chrome Canary Recovery Dumps"},
    {"Chromium", "Chromium/User Data", "Chromium Recovery Dumps"},
    {"Microsoft Edge", "Microsoft/Edge/User Data", "Edge Recovery Dumps"},
    {"Brave Browser", "BraveSoftware/Brave-Browser/User Data", "Brave Recovery Dumps"},
    {"Vivaldi", "Vivaldi/User Data", "Vivaldi Recovery Dumps"},
}};

// Even slots hold the recovery dumps row and odd slots the cache row, so the first browser fills
// slots 0 and 1 and the sixth fills slots 10 and 11.
constexpr std::array<TargetRow, kBrowsers.size() * 2> browser_rows() {
  std::array<TargetRow, kBrowsers.size() * 2> rows{};
  for (size_t i = 0; i < kBrowsers.size(); ++i) {
    rows[2 * i] = {kBrowsers[i].recovery_dumps, Local, kBrowsers[i].user_data, LevelDbLostFolders};
    rows[2 * i + 1] = {kBrowsers[i].name, Local, kBrowsers[i].user_data, ListedSubpaths, CHROMIUM_PROFILE_SUBPATHS};
  }
  return rows;
}

// Kept at namespace scope because TargetRow stores only a span over its subpaths, so the array
// must outlive the row.
constexpr std::array<std::string_view, 1> kUpdaterSubpaths = {"crx_cache"};

constexpr std::array<TargetRow, 8> kApps = {{
    {"Slack", Roaming, "Slack", ChromiumCacheDirs},
    {"Discord", Roaming, "discord", ChromiumCacheDirs},
    {"Microsoft Teams", Roaming, "Microsoft/Teams", ChromiumCacheDirs},
    {"Spotify Cache", Local, "Spotify/Data", WholeFolder},
    {"Spotify Storage", Local, "Spotify/Storage", WholeFolder},
    {"Zoom", Roaming, "Zoom", ChromiumCacheDirs},
    {"OneDrive Logs", Local, "Microsoft/OneDrive/logs", WholeFolder},
    {"Google Updater Cache", Local, "Google/GoogleUpdater", ListedSubpaths, kUpdaterSubpaths},
}};

}  // namespace

std::vector<CacheTarget> browser_app_cache_targets(const platform::Environment& env, std::string_view home) {
  // The expansion runs at compile time; build_targets copies every view into owned strings, so
  // nothing points into this local array afterwards.
  constexpr auto kBrowserRows = browser_rows();
  auto rows = build_targets(env, home, kBrowserRows);
  auto apps = build_targets(env, home, kApps);
  // Browser rows come first and app rows after them, giving the twenty-row order the header
  // describes.
  rows.insert(rows.end(), apps.begin(), apps.end());
  return rows;
}

}  // namespace kelpa
