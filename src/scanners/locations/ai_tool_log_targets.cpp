/*
 * Lists folders under the home folder that AI command-line tools fill, as cache targets. Three
 * rows measure each direct child of their folder. The browser-profile row measures only the
 * subpaths listed for it.
 */
#include "scanners/locations/ai_tool_log_targets.h"

#include <array>

#include "scanners/locations/location_rows.h"

namespace kelpa {
namespace {

using enum BaseFolder;
using enum CacheTargetMode;

// This list is shorter than CHROMIUM_PROFILE_SUBPATHS: it leaves out the GPU and shader caches and
// the service worker storage.
constexpr std::array<std::string_view, 3> kAgentBrowserSubpaths = {"Default/Cache", "Default/Code Cache",
                                                                   "component_crx_cache"};

constexpr std::array<TargetRow, 4> kAiToolLogs = {{
    {"Claude Code Debug Logs", Home, ".claude/debug", ChildrenOfFolder},
    {"Claude Code Telemetry Queue", Home, ".claude/telemetry", ChildrenOfFolder},
    {"Codex Cache", Home, ".codex/cache", ChildrenOfFolder},
    {"Antigravity Browser Cache", Home, ".gemini/antigravity-browser-profile", ListedSubpaths, kAgentBrowserSubpaths},
}};

}  // namespace

std::vector<CacheTarget> ai_tool_log_targets(const platform::Environment& env, std::string_view home) {
  return build_targets(env, home, kAiToolLogs);
}

}  // namespace kelpa
