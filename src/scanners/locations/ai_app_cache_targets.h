// Caches of AI desktop apps.
#pragma once

#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "scanners/locations/cache_targets.h"

namespace kelpa {

// Seven rows in the product's order, whether or not the apps are installed.
std::vector<CacheTarget> ai_app_cache_targets(const platform::Environment& env, std::string_view home);

}  // namespace kelpa
