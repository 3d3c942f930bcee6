// How the operating-system boundary fails. Every call that can fail answers Expected<T, IoError>,
// or optional<IoError> when success carries nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/expected.h"

namespace kelpa::platform {

// A failed call: the Windows system error code (for the shell's Recycle Bin calls, the HRESULT)
// when the host has one for it, else only its kind; `description` is the system's message, ending
// in " (os error N)" when coded, or the words the user is shown for the failure.
// NotFound: the entry, or a folder on its way, is not there (ERROR_FILE_NOT_FOUND and
// ERROR_PATH_NOT_FOUND; ENOENT and ENOTDIR on the POSIX stand-in), so the path names nothing.
enum class IoErrorKind { NotFound, PermissionDenied, Other };
struct IoError {
  std::optional<uint32_t> code;
  IoErrorKind kind = IoErrorKind::Other;
  std::string description;
};

// A failure known only by the words that describe it.
inline IoError io_failure(std::string description) {
  return IoError{std::nullopt, IoErrorKind::Other, std::move(description)};
}
// The answer of a service the host does not have, and of a test double for what it does not model.
inline IoError not_available() { return io_failure("not available on this host"); }

inline constexpr uint32_t kHresultOk = 0;
inline constexpr uint32_t kHresultUnexpected = 0x8000FFFF;
inline constexpr uint32_t kHresultFail = 0x80004005;

// A failed shell call, its HRESULT as the code.
//   hresult_error(0x80070005) => {0x80070005, Other, "HRESULT 0x80070005"}
IoError hresult_error(uint32_t hresult);

}  // namespace kelpa::platform
