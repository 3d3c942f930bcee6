// The folders the known-location rows count whole, across every list the scan measures, so that a
// scanner looking at the same places can leave them to those rows instead of counting them twice.
//   with LOCALAPPDATA C:\Users\me\AppData\Local => ..., "C:\Users\me\AppData\Local\CrashDumps", ...
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace kelpa {

// A row measured by its folder gives that folder; a row measured by listed parts gives each part;
// a row that picks folders inside profiles gives none (what it counts lies deeper than a folder of
// its own).
std::vector<std::string> known_location_folders(const platform::Environment& env, std::string_view home);

}  // namespace kelpa
