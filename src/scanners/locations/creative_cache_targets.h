// Media and diagnostic caches of creative and design apps.
#pragma once

#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "scanners/locations/cache_targets.h"

namespace kelpa {

// Four rows in the product's order. The Adobe rows look into two different "Adobe" folders:
// the roaming one for the media caches, the local one for its logs and the Camera Raw cache.
std::vector<CacheTarget> creative_cache_targets(const platform::Environment& env, std::string_view home);

}  // namespace kelpa
