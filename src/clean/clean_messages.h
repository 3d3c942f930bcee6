// The texts a clean records for a path it leaves alone, and its stop notice.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelpa {

inline constexpr std::string_view kKeepListSkip = "Skipped: on your Keep List";
inline constexpr std::string_view kProtectedSkip = "Protected: this holds irreplaceable data and is never removed";
inline constexpr std::string_view kOutsideSkip =
    "Skipped: outside your user folder. Kelpa only removes files inside your own user folder and attached drives.";
inline constexpr std::string_view kInUseSkip = "Skipped: in use right now. Try again in a couple of hours.";
// Texts that name no file at their word: a control character, or a name Windows reads as another.
inline constexpr std::string_view kControlCharacterSkip =
    "Skipped: this path holds a control character, which no file name can hold. Nothing was touched.";
inline constexpr std::string_view kDeviceNameSkip =
    "Skipped: a name in this path is one Windows keeps for a device, such as CON, NUL, COM1 or LPT1, so Windows "
    "would open the device instead of a file. Nothing was touched.";
inline constexpr std::string_view kRewrittenNameSkip =
    "Skipped: a name in this path ends in a dot or a space, or holds a colon, so Windows would read it as "
    "another file. Nothing was touched.";

// 1 => "Stopped after the first failure, so 1 remaining item was not touched. Turn on ..."
std::string stop_notice(size_t untouched);

}  // namespace kelpa
