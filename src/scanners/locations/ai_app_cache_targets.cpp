/*
 * Lists the AI desktop app folders as cache targets, built by build_targets under the roaming or
 * local application-data folder. Most rows let the Chromium cache-folder mode find what to measure
 * inside the app folder. One row points at a user-data folder and measures only the shared
 * Chromium profile subpaths.
 */
#include "scanners/locations/ai_app_cache_targets.h"

#include <array>

#include "scanners/locations/chromium_profiles.h"
#include "scanners/locations/location_rows.h"

namespace kelpa {
namespace {

using enum BaseFolder;
using enum CacheTargetMode;

// The row order here is the order build_targets returns, so it sets the order in which items are
// measured and listed.
constexpr std::array<TargetRow, 7> kAiApps = {{
    {"Claude Desktop", Roaming, "Claude", ChromiumCacheDirs},
    {"ChatGPT Desktop", Local, "Packages/OpenAI.ChatGPT-Desktop_2p2nqsd0c76g0/LocalCache", ChromiumCacheDirs},
    {"Perplexity Comet", Local, "Comet/User Data", ListedSubpaths, CHROMIUM_PROFILE_SUBPATHS},
    {"Microsoft Copilot", Local, "Packages/Microsoft.Copilot_8wekyb3d8bbwe/LocalCache", ChromiumCacheDirs},
    {"Warp Terminal", Local, "warp", ChromiumCacheDirs},
    {"Ollama App Cache", Local, "Ollama", ChromiumCacheDirs},
    {"LM Studio", Roaming, "LM Studio", ChromiumCacheDirs},
}};

}  // namespace

std::vector<CacheTarget> ai_app_cache_targets(const platform::Environment& env, std::string_view home) {
  return build_targets(env, home, kAiApps);
}

}  // namespace kelpa
