/*
 * Sorts a failed file operation into one of four message groups, by its numeric code when it has
 * one and by its error kind otherwise, then turns the group into the user's text; in_use_elsewhere
 * reuses the same sorting.
 */
#include "clean/friendly_io_error.h"

#include "clean/clean_messages.h"

namespace kelpa {
namespace {

enum class Message { InUse, Gone, Blocked, Other };

// The shell's Recycle Bin calls answer HRESULTs: a system error wrapped as 0x8007xxxx, or the copy
// engine's own code for a source another program holds.
constexpr uint32_t kCopyEngineSharingViolation = 0x80270027;

Message by_code(uint32_t code) {
  // An HRESULT wrapping a system error is unwrapped to its low 16 bits and sorted again:
  // 0x80070021 becomes 0x21, that is 33, and reads as in use.
  if ((code & 0xFFFF0000u) == 0x80070000u) return by_code(code & 0xFFFFu);
  switch (code) {
    case kCopyEngineSharingViolation:
    case 32:
    case 33: return Message::InUse;
    case 2:
    case 3:
    case 15:
    case 53:
    case 67: return Message::Gone;
    case 5:
    case 10013: return Message::Blocked;
    default: return Message::Other;
  }
}

Message by_kind(platform::IoErrorKind kind) {
  switch (kind) {
    case platform::IoErrorKind::NotFound: return Message::Gone;
    case platform::IoErrorKind::PermissionDenied: return Message::Blocked;
    default: return Message::Other;
  }
}

}  // namespace

// Without a code the answer is false, whatever the error's kind.
bool in_use_elsewhere(const platform::IoError& error) { return error.code && by_code(*error.code) == Message::InUse; }

std::string friendly_io_error(const platform::IoError& error) {
  // A code always wins over the kind, so a coded error never reaches by_kind.
  switch (error.code ? by_code(*error.code) : by_kind(error.kind)) {
    case Message::InUse: return std::string(kInUseByAnotherApp);
    case Message::Gone: return "Already gone. Nothing left to remove.";
    case Message::Blocked:
      return "Access denied. Your account may not remove this, or it is read-only or protected. Kelpa left it in "
             "place.";
    case Message::Other: break;
  }
  return "Couldn't remove this (" + error.description +
         "). Try again, or add it to your Keep List to skip it next time.";
}

}  // namespace kelpa
