// The texts a clean records for a path it leaves alone, and its stop notice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelpa {

inline constexpr std::string_view kKeepListSkip = "Skipped: on your Keep List";
inline constexpr std::string_view kKeepListUnreadable =
    "Stopped: your Keep List could not be read, so nothing more was removed.";
inline constexpr std::string_view kProtectedSkip = "Protected: this holds irreplaceable data and is never removed";
inline constexpr std::string_view kOutsideSkip =
    "Skipped: outside your user folder. Kelpa only removes files inside your own user folder and attached drives.";
// Another program holds the file, whether it was to go for good or to the Recycle Bin.
inline constexpr std::string_view kInUseByAnotherApp = "In use by another app. Quit that app, then clean again.";
inline constexpr std::string_view kInUseSkip = "Skipped: in use right now. Try again in a couple of hours.";
// A mount point leads to another place: it is never removed, moved or cleaned through.
inline constexpr std::string_view kMountPointSkip =
    "Skipped: this is a mount point or a link that leads to another place. It was left as it is.";
inline constexpr std::string_view kMountPointInsideSkip =
    "Skipped: a mount point inside this folder leads to another place. It was left as it is, and the rest of the "
    "folder was cleaned.";
// A move whose size could be read only in part books that part and says so.
inline constexpr std::string_view kSizeInPartNote =
    "Moved to the Recycle Bin, but some of it could not be read, so only part of its size is counted.";
// Texts that name no file at their word: a control character, or a name Windows reads as another.
inline constexpr std::string_view kControlCharacterSkip =
    "Skipped: this path holds a control character, which no file name can hold. Nothing was touched.";
inline constexpr std::string_view kDeviceNameSkip =
    "Skipped: a name in this path is one Windows keeps for a device, such as CON, NUL, COM1 or LPT1, so Windows "
    "would open the device instead of a file. Nothing was touched.";
inline constexpr std::string_view kRewrittenNameSkip =
    "Skipped: a name in this path ends in a dot or a space, or holds a colon, so Windows would read it as "
    "another file. Nothing was touched.";

// A run nobody asked for, stopped inside a folder because Kelpa was closing.
inline constexpr std::string_view kStoppedPartwayNote =
    "Stopped partway because Kelpa was closing. What was removed is counted; the rest of this folder is still "
    "there.";

// A removal that failed after part of the item went: what went is counted and told, then why the
// rest stayed.
//   2'400'000, "In use by another app. ..." => "Partly removed: 2.4 MB of it went, and the rest is
//   still there. In use by another app. ..."
std::string partly_removed_text(uint64_t went, std::string_view reason);
// What a clean of a scan's offer left because it was written, replaced or worked on after the
// scan began; the record carries its bytes.
inline constexpr std::string_view kChangedSinceScanNote =
    "Some or all of this changed after the scan, so what changed was left in place. Only what the scan measured "
    "was removed; what stayed is not counted as freed.";

// 1 => "Stopped after the first failure, so 1 remaining item was not touched. Turn on ..."
std::string stop_notice(size_t untouched);

}  // namespace kelpa
