#include "clean/friendly_io_error.h"

#include <gtest/gtest.h>

namespace kelpa {
namespace {

using platform::IoError;
using platform::IoErrorKind;

TEST(FriendlyIoError, ByCodeFirstThenByKind) {
  const std::string in_use = "In use by another app. Quit that app, then clean again.";
  const std::string gone = "Already gone. Nothing left to remove.";
  const std::string blocked =
      "Access denied. Your account may not remove this, or it is read-only or protected. Kelpa left it in place.";
  struct Case {
    std::optional<uint32_t> code;
    IoErrorKind kind;
    const char* description;
    std::string message;
  };
  const std::vector<Case> cases = {
      {32, IoErrorKind::Other, "", in_use},
      {33, IoErrorKind::Other, "", in_use},
      {2, IoErrorKind::Other, "", gone},
      {3, IoErrorKind::Other, "", gone},
      {15, IoErrorKind::Other, "", gone},
      {53, IoErrorKind::Other, "", gone},
      {67, IoErrorKind::Other, "", gone},
      {5, IoErrorKind::Other, "", blocked},
      {10013, IoErrorKind::Other, "", blocked},
      {std::nullopt, IoErrorKind::NotFound, "", gone},
      {std::nullopt, IoErrorKind::PermissionDenied, "", blocked},
      // A code decides over the kind.
      {145, IoErrorKind::NotFound, "The directory is not empty. (os error 145)",
       "Couldn't remove this (The directory is not empty. (os error 145)). Try again, or add it to your Keep List to "
       "skip it next time."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(friendly_io_error(IoError{c.code, c.kind, c.description}), c.message) << c.description;
  }
}

}  // namespace
}  // namespace kelpa
