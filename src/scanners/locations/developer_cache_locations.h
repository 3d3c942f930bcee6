// Package-manager, build-tool and emulator caches of developer tools.
#pragma once

#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "scanners/locations/location_rows.h"

namespace kelpa {

// All eighteen rows, in the order the product shows them, whether or not the folders exist.
std::vector<CacheLocation> developer_cache_locations(const platform::Environment& env, std::string_view home);

}  // namespace kelpa
