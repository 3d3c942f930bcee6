// Editor and IDE caches.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "scanners/locations/cache_targets.h"

namespace kelpa {

// The eleven editors of EDITOR_DIRS, then JetBrains and Zed: thirteen rows in the product's order.
std::vector<CacheTarget> ide_cache_targets(const platform::Environment& env, std::string_view home);

// One ChromiumCacheDirs row per editor, named after its roaming folder, in the given order.
std::vector<CacheTarget> ide_profile_rows(std::span<const std::string_view> editor_names,
                                          const platform::Environment& env, std::string_view home);

}  // namespace kelpa
