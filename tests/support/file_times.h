// Dating a file or a folder: the standard library cannot set a folder's time on Windows.
#pragma once

#include <cstdint>
#include <filesystem>

namespace kelpa::testing {

// Sets when `p` was last read and written, in seconds since 1970, never through a link; false when
// the system refuses.
bool set_written_at(const std::filesystem::path& p, uint64_t seconds);

// Returns once what was dated or written before the call lies further back than the clean's stamp
// lag. Dating an entry stamps its status change with the system's clock, and a clean keeps what
// changed from that lag before its scan or run began: started at once, it would take a tree just set
// up for the user's change. Those stamps come from the real clock, so real time has to pass.
void let_stamps_settle();

}  // namespace kelpa::testing
