#include "clean/friendly_io_error.h"

namespace kelpa {
namespace {

enum class Message { InUse, Gone, Blocked, Other };

Message by_code(uint32_t code) {
  switch (code) {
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

std::string friendly_io_error(const platform::IoError& error) {
  switch (error.code ? by_code(*error.code) : by_kind(error.kind)) {
    case Message::InUse: return "In use by another app. Quit that app, then clean again.";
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
