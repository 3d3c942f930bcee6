// What every host's ReadableFile can do besides reading on from its start: tell its length and read
// at an offset, for a reader that wants parts of a file (its last page) in as few calls as can be.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/io_error.h"

namespace kelpa::platform {

class SeekableFile {
 public:
  virtual ~SeekableFile() = default;
  // The file's length in bytes.
  [[nodiscard]] virtual Expected<uint64_t, IoError> length() const = 0;
  // Bytes read into buffer (at most size) from `offset` bytes after the file's start, 0 past its end;
  // the next plain read may start anywhere after.
  [[nodiscard]] virtual Expected<size_t, IoError> read_at(uint64_t offset, char* buffer, size_t size) = 0;
};

}  // namespace kelpa::platform
