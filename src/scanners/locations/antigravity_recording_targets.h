// Screen recordings that a browser automation agent keeps of its sessions. The user may still want
// them, so they are measured with reclaim "judgment".
#pragma once

#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "scanners/locations/cache_targets.h"

namespace kelpa {

// Three rows in the product's order.
std::vector<CacheTarget> antigravity_recording_targets(const platform::Environment& env, std::string_view home);

}  // namespace kelpa
