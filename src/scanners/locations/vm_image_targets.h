// Virtual-machine disk images and boxes. Removing one loses the machine, so the user judges.
#pragma once

#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "scanners/locations/cache_targets.h"

namespace kelpa {

// Four rows in the product's order.
std::vector<CacheTarget> vm_image_targets(const platform::Environment& env, std::string_view home);

}  // namespace kelpa
