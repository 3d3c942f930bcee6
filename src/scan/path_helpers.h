// Where the user's folders are, read afresh from the environment on every call.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kelpa {

inline constexpr std::string_view kNoHomeError = "Could not find USERPROFILE directory";

// USERPROFILE, unchanged. nullopt (the caller answers kNoHomeError) when it is unset, not valid
// text, empty or relative: "" must never stand for the home folder in a rule that guards removal.
std::optional<std::string> home_dir(const platform::Environment& env);

// A variable's value, with an empty value counted as unset.
std::optional<std::string> non_empty_var(const platform::Environment& env, std::string_view name);

// LOCALAPPDATA (or home\AppData/Local) joined with `relative`.
std::string local_appdata_path(const platform::Environment& env, std::string_view home, std::string_view relative);
// APPDATA (or home\AppData/Roaming) joined with `relative`.
std::string roaming_appdata_path(const platform::Environment& env, std::string_view home, std::string_view relative);

// A program that comes with Windows, by its full path below SystemRoot (else "C:\Windows"), so no
// folder on the search path can stand in for it.
//   system_program(env, "System32\\tasklist.exe") => "C:\\Windows\\System32\\tasklist.exe"
std::string system_program(const platform::Environment& env, std::string_view relative);

// Fixed and removable drives other than the system drive (SystemDrive, "C:" when unset), as "D:\",
// in letter order.
//   SystemDrive "d:", C: and E: fixed => "C:\", "E:\"
//   SystemDrive ""                    => none (every root begins with it)
std::vector<std::string> attached_drive_roots(const platform::Environment& env, const platform::FileSystem& fs);

// An existing folder, links followed.
bool is_existing_folder(const platform::FileSystem& fs, std::string_view path);

// ASCII letters lower-cased and digits kept; everything else dropped ("Node.js 18" => "nodejs18").
std::string normalize_app_name(std::string_view text);

}  // namespace kelpa
