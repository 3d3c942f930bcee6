// How one path counts when it is measured: the in-use rule that leaves out what a running app is
// writing, and a file's bytes on disk. Pure functions of their arguments, the file system and the
// clock; any thread may call them. The walkers measure with them and the cleaner books with them.
//   size_on_disk(fs, "C:\\f", 5000) with 1000 bytes allocated => 1000
//   file_size_on_disk(fs, "C:\\f", 10, 4096)                   => 10
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/platform.h"

namespace kelpa {

// False only for a path that holds both ".gemini" and "antigravity-ide" and was written in the
// last two hours.
bool is_not_in_use(const platform::Platform& platform, std::string_view path);
// The smaller of the allocated size and the length; the length when the allocated size is unknown.
uint64_t size_on_disk(const platform::FileSystem& fs, std::string_view path, uint64_t length);
// A file's bytes on disk: the allocated size the caller already holds, else the system's
// compressed size, never more than the length.
uint64_t file_size_on_disk(const platform::FileSystem& fs, std::string_view path, uint64_t length,
                           const std::optional<uint64_t>& allocated);

}  // namespace kelpa
