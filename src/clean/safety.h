// The user-folder rule that decides whether a path may be touched. A pure function of its arguments
// and the environment; any thread may call it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kelpa {

// The user-folder rule: inside the home folder (never the home itself), inside the Windows Temp
// folder, inside an attached drive root, the Windows Update download folder and the Delivery
// Optimization cache. Never a path that climbs with "..", never three bytes or fewer, never the
// home, Temp, Windows or drive root folder itself however it is spelled, and nothing at all when
// the home is empty.
//   is_within_allowed_roots(env, "C:\\Users\\me\\x", "C:\\Users\\me", {})  => true
//   is_within_allowed_roots(env, "C:\\Users\\me\\", "C:\\Users\\me", {})   => false
bool is_within_allowed_roots(const platform::Environment& env, std::string_view path, std::string_view home,
                             const std::vector<std::string>& roots);

}  // namespace kelpa
