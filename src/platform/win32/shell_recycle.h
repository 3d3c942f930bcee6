// Moving one entry to the Recycle Bin through the shell, only where the shell will keep it there.
// Asked without questions, the shell deletes for good what it cannot recycle (a bin that is full,
// missing or unusable, an entry too big for it) and still reports success; here such an entry is
// left where it is and the move fails.
//   recycle_entry(L"C:\\Users\\ana\\old.bin")                  => nothing: it lies in the bin
//   recycle_entry(a path whose drive's bin cannot take it)      => {"the Recycle Bin cannot take it ..."}
//   recycle_entry(a file another program holds without sharing) => {32, "... (os error 32)"}
#pragma once

#include <optional>
#include <string>

#include "platform/io_error.h"

namespace kelpa::platform {

inline constexpr const char* kBinCannotTakeIt =
    "the Recycle Bin cannot take it: it may be full, turned off or out of reach";

// `path`: a plain path the shell reads (no \\?\ prefix), shorter than MAX_PATH.
std::optional<IoError> recycle_entry(const std::wstring& path);

}  // namespace kelpa::platform
