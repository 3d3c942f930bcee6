// Data the cleaner never removes, whoever asks: editor state databases and agent session folders.
//   is_protected_path("C:\\u\\Code\\User\\globalStorage\\state.vscdb") => true
//   is_protected_path("C:\\u\\globalStorage\\state.vscdb-wal")         => false
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace kelpa {

inline constexpr std::string_view kProtectedNames[] = {
    "globalStorage/state.vscdb",
    "globalStorage/state.vscdb.backup",
    "claude-code-sessions",
};

// The path itself is, ends in, or lies inside one of the protected names.
bool is_protected_path(std::string_view path);

// Some entry inside the folder is protected, so removing the folder would remove it too. Links
// inside are not entered, as removal does not enter them either.
bool holds_protected_entry(const platform::FileSystem& fs, std::string_view folder);

}  // namespace kelpa
