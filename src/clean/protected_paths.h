// Data the cleaner never removes, whoever asks: editor state databases and agent session folders.
//   is_protected_path("C:\\u\\Code\\User\\globalStorage\\state.vscdb") => true
//   is_protected_path("C:\\u\\globalStorage\\state.vscdb-wal")         => false
#pragma once

#include <cstdint>
#include <functional>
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

// A real folder about to be removed, measured in one walk: its bytes on disk as dir_size_on_disk
// counts them, and whether some entry inside it, at any depth, is protected, so that removing the
// folder would remove that entry too. Links inside are not entered, as removal does not enter them.
struct FolderSurvey {
  uint64_t bytes = 0;
  bool holds_protected = false;  // bytes are then partial: the folder is not removed
  bool holds_mount_point = false;
};
// `flag` replaces is_protected_path as what ends the walk and marks the folder as holding protected data.
FolderSurvey survey_folder_for_removal(const platform::Platform& platform, std::string_view folder,
                                       std::function<bool(std::string_view)> flag = is_protected_path);

}  // namespace kelpa
