// Model stores and Python, conda and Rust package caches.
#pragma once

#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "scanners/locations/location_rows.h"

namespace kelpa {

// All fourteen rows, in the order the product shows them, whether or not the folders exist. The
// Xet row lies inside the Hugging Face Hub row; measuring takes it out of the Hub item.
std::vector<CacheLocation> ai_cache_locations(const platform::Environment& env, std::string_view home);

}  // namespace kelpa
