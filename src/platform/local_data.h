// The per-user local data folder where settings are kept, and its whole-file reads and writes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace kelpa::platform {

// A lock lock_file() took: held while this lives, released when it goes (and by the system should the
// process end first).
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// The per-user local data folder and the whole-file reads and writes of the settings kept in it.
// Paths here are the host's own (those that folder() answers), not drive-mapped texts.
class LocalData {
 public:
  virtual ~LocalData() = default;
  // The local application-data folder joined with `identifier`, created with its missing
  // parents. A failure's description is "unknown path" (no such folder here) or the system's text.
  virtual Expected<std::string, IoError> folder(std::string_view identifier) const = 0;
  // The bytes of a regular file that holds at most `max_bytes`; the error when it is missing, is
  // not a regular file (a pipe or a device there is never waited on), is longer, or cannot be read.
  virtual Expected<std::string, IoError> read_file(const std::string& path, size_t max_bytes) const = 0;
  // Writes the bytes to a temporary file beside `path` and renames it over `path`, so a reader
  // never sees a half-written file. A failure's description is the system's text.
  [[nodiscard]] virtual std::optional<IoError> replace_file(const std::string& path, std::string_view bytes) const = 0;
  // Renames whatever `from` names (a file, a link, a FIFO, a folder: never opened) to `to` in the
  // same folder, replacing a file that `to` names.
  [[nodiscard]] virtual std::optional<IoError> rename_file(const std::string& from, const std::string& to) const = 0;
  // Takes the exclusive lock on the file `path`, made empty when missing, waiting while any other
  // holder has it: another thread of this process, or another process taking it through this call.
  // A link, a folder or anything else but a regular file there is never locked through: its error.
  [[nodiscard]] virtual Expected<std::unique_ptr<FileLock>, IoError> lock_file(const std::string& path) const = 0;
};

LocalData& refusing_local_data();

}  // namespace kelpa::platform
