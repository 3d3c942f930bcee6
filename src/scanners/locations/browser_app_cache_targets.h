// Browser and desktop app caches.
#pragma once

#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "scanners/locations/cache_targets.h"

namespace kelpa {

// For each of six Chromium browsers its recovery dumps row then its cache row, then eight app rows:
// twenty rows in the product's order.
std::vector<CacheTarget> browser_app_cache_targets(const platform::Environment& env, std::string_view home);

}  // namespace kelpa
