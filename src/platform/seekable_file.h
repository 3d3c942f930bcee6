// What a host's ReadableFile can do besides reading on from its start: move its next read. A reader
// that wants only a file's end asks for it and reads past the bytes before when it is not there.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/io_error.h"

namespace kelpa::platform {

class SeekableFile {
 public:
  virtual ~SeekableFile() = default;
  // Moves the next read to `offset` bytes from the file's start.
  [[nodiscard]] virtual std::optional<IoError> seek(uint64_t offset) = 0;
};

}  // namespace kelpa::platform
