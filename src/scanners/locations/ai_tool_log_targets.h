// Logs, queues and caches that AI command-line tools leave in the home folder.
#pragma once

#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "scanners/locations/cache_targets.h"

namespace kelpa {

// Four rows in the product's order, whether or not the tools are installed.
std::vector<CacheTarget> ai_tool_log_targets(const platform::Environment& env, std::string_view home);

}  // namespace kelpa
