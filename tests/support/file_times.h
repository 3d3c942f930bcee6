// Dating a file or a folder: the standard library cannot set a folder's time on Windows.
#pragma once

#include <cstdint>
#include <filesystem>

namespace kelpa::testing {

// Sets when `p` was last read and written, in seconds since 1970, never through a link; false when
// the system refuses.
bool set_written_at(const std::filesystem::path& p, uint64_t seconds);

}  // namespace kelpa::testing
