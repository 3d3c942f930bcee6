// The program's fixed identity: the version the front end shows and the identifier that names the
// per-user local data folder holding the settings files.
#pragma once

#include <string_view>

#include "kelpa_version.h"

namespace kelpa {

inline constexpr std::string_view kProductName = "kelpa";
inline constexpr std::string_view kAppVersion = KELPA_VERSION;
inline constexpr std::string_view kAppIdentifier = "com.kelpa.app";

}  // namespace kelpa
