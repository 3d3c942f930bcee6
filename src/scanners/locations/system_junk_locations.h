// The system junk folders: temporary files, crash dumps, error reports and Windows' own caches.
#pragma once

#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "scanners/locations/location_rows.h"

namespace kelpa {

// All eight rows, in the order the product shows them, whether or not the folders exist.
std::vector<JunkLocation> system_junk_locations(const platform::Environment& env, std::string_view home);

}  // namespace kelpa
