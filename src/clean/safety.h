// The predicates that decide whether a path may be touched, and how one file's size on disk counts.
// Pure functions of their arguments, the file system and the environment; any thread may call them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "clean/keep_list.h"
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
// False only for a path that holds both ".gemini" and "antigravity-ide" and was written in the
// last two hours.
bool is_not_in_use(const platform::Platform& platform, std::string_view path);
// The smaller of the allocated size and the length; the length when the allocated size is unknown.
uint64_t size_on_disk(const platform::FileSystem& fs, std::string_view path, uint64_t length);

}  // namespace kelpa
