// The user-folder rule that decides whether a path may be touched, judged on the canonical form
// of every text (win_path::canonical), however it was spelled. A pure function of its arguments
// and the environment; any thread may call it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace kelpa {

// The folders the user-folder rule is built from.
struct AllowedRoots {
  std::string home;
  std::string windows;  // the Windows folder, for its Temp and update caches
  std::vector<std::string> drives;
};

// The user-folder rule on given folders: inside the home folder (never the home itself), inside
// the Windows Temp folder, inside an attached drive root, the Windows Update download folder and
// the Delivery Optimization cache. Never a path that climbs with "..", never three bytes or fewer,
// never one of those folders itself however it is spelled, and nothing at all when the home is
// empty. The folders' names compare as given when `case_sensitive`, else Unicode lower-cased; the
// names below the Windows folder that the rule knows (Temp and the update caches) compare
// case-blind either way, as Windows knows one folder of each name.
bool inside_allowed_roots(std::string_view path, const AllowedRoots& roots, bool case_sensitive);

// The user-folder rule with the Windows folder from WINDIR, names compared case-blind.
//   is_within_allowed_roots(env, "C:\\Users\\me\\x", "C:\\Users\\me", {})  => true
//   is_within_allowed_roots(env, "C:\\Users\\me\\", "C:\\Users\\me", {})   => false
bool is_within_allowed_roots(const platform::Environment& env, std::string_view path, std::string_view home,
                             const std::vector<std::string>& roots);
// WINDIR, or "C:\Windows" when it is unset or empty.
std::string windows_folder(const platform::Environment& env);

}  // namespace kelpa
