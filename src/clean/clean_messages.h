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

// 1 => "Stopped after the first failure, so 1 remaining item was not touched. Turn on ..."
std::string stop_notice(size_t untouched);

}  // namespace kelpa
