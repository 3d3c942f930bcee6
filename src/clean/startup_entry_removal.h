// The "startup-reg://" target: removes one value of the current user's Run or RunOnce list whose
// program is still missing, and only once its backup export has reached the Recycle Bin.
//   "startup-reg://Run/OldUpdater"   => the value OldUpdater of Run
//   "startup-reg://RunOnce/a/b"      => the value "a/b" of RunOnce
//   "startup-reg://Run", "startup-reg://Services/x" => "Unrecognised startup entry."
#pragma once

#include <string>
#include <string_view>

#include "clean/clean_result.h"
#include "platform/platform.h"

namespace kelpa {

inline constexpr std::string_view kUnrecognisedStartupEntry = "Unrecognised startup entry.";
inline constexpr std::string_view kStartupListNotOpened = "Couldn't open the startup list. Nothing was changed.";
inline constexpr std::string_view kStartupProgramPresent =
    "Skipped: this startup entry's program is present again. Nothing was changed.";
inline constexpr std::string_view kStartupVariableUnset =
    "Skipped: this startup entry's program path uses an environment variable that is not set, so Kelpa can't "
    "tell whether the program is missing. Nothing was changed.";
inline constexpr std::string_view kStartupProgramNotAbsolute =
    "Skipped: this startup entry doesn't name its program by a full path, so Kelpa can't tell whether it is "
    "missing. Nothing was changed.";
inline constexpr std::string_view kStartupDriveAbsent =
    "Skipped: the drive of this startup entry's program isn't attached. Nothing was changed.";
inline constexpr std::string_view kStartupProgramUnchecked =
    "Skipped: Kelpa couldn't check whether this startup entry's program is missing. Nothing was changed.";
inline constexpr std::string_view kStartupBackupFailed =
    "Couldn't save a backup of this startup entry. Nothing was changed.";
inline constexpr std::string_view kStartupEntryNotRemoved = "Couldn't remove this startup entry. Nothing was changed.";

// The user's temporary folder as Windows finds it: TMP, else TEMP, else the local
// application-data folder's Temp.
std::string user_temp_folder(const platform::Environment& env, std::string_view home);

// Nothing when the value is gone or has been removed; failed with one of the texts above, or the
// Recycle Bin failure text, otherwise. Never frees bytes.
RemovalOutcome remove_startup_entry(const platform::Platform& platform, std::string_view home, std::string_view path);

}  // namespace kelpa
