// Chrome's on-device language model: Chrome downloads it again when a feature needs it, but it is
// large, so the user judges.
#pragma once

#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "scanners/locations/cache_targets.h"

namespace kelpa {

// One WholeFolder row on Chrome's OptGuideOnDeviceModel folder.
CacheTarget gemini_nano_model_target(const platform::Environment& env, std::string_view home);

}  // namespace kelpa
