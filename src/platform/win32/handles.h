// Open files and folders: an owned handle, and what the system tells through one. A handle names
// the very file it was opened on, whatever happens to the path that led there.
//   final_path(a handle to C:\PROGRA~1\Kelpa)  => "C:\\Program Files\\Kelpa"
//   final_path(a handle on a share)            => "\\\\server\\share\\dir"
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "platform/file_system.h"
#include "platform/io_error.h"

namespace kelpa::platform {

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  Handle(Handle&& other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

inline uint64_t join_halves(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }
// Seconds since 1970, 0 for earlier times.
uint64_t unix_seconds(const FILETIME& t);
// Nanoseconds since 1970 in FILETIME's 100 ns steps; 0 for earlier.
uint64_t unix_ns(const FILETIME& t);

// Where the open file or folder really lies: every link on the way resolved, short (8.3) names
// given long, with its drive letter or share, however long the path; the error when the system
// cannot name it so (ERROR_PATH_NOT_FOUND when it lies on no drive letter or share).
Expected<std::string, IoError> final_path(HANDLE handle);

// Opens the entry a path names itself, never what a link standing there leads to, only to look at.
Handle open_entry(const std::wstring& path);
// Whether two handles hold one file.
bool same_file(HANDLE a, HANDLE b);
// Whether `path` opens the very entry held open as `entry`.
bool opens_entry(const std::wstring& path, HANDLE entry);

// Attributes, reparse tag, length and times of the open file or folder.
Expected<FileMeta, IoError> meta_from_handle(HANDLE handle);

}  // namespace kelpa::platform
