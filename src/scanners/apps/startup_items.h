// startupItems: the current user's Run and RunOnce values whose program is gone, one item each,
// ordered by name across both lists (Run first among equal names).
//   Run "OldUpdater" = "C:\Gone\upd.exe" (missing) => {categoryName "OldUpdater",
//     path "startup-reg://Run/OldUpdater", size 0, one row "Starts C:\Gone\upd.exe (missing)", "free"}
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "scan/records.h"

namespace kelpa {

inline constexpr std::string_view kStartupExplanation =
    "A startup entry whose program is no longer on this PC, usually left behind when an app or its updater was "
    "removed. It can only fail, quietly, at every sign-in. Safe to remove: Kelpa puts a backup (.reg file) in the "
    "Recycle Bin first, so double-clicking it restores the entry, and an app that still wants it recreates it the "
    "next time it runs.";

// A list that cannot be opened, or a value that cannot be read or judged, adds nothing.
ScanCategory scan_startup_items(const platform::Platform& platform);

}  // namespace kelpa
