/*
 * Checks how an IoError becomes the text a user sees. friendly_io_error looks at the system code
 * first and only then at the kind. recycle_bin_failure_text gives the same in-use words, while any
 * other failed move gets a sentence saying nothing was deleted. Each table row pairs one input
 * with the exact string expected.
 */
#include "clean/friendly_io_error.h"

#include <gtest/gtest.h>

#include "clean/recycle_bin.h"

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
  // A known code settles the message whatever the kind. Without a code, NotFound reads as gone and
  // PermissionDenied as blocked. Code 145 is in none of the groups, so even with kind NotFound it
  // falls to the general text, which quotes the description.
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

// A file another program holds reads the same whichever way it was to go: the bin route's
// sharing and lock violations come as system codes, as HRESULTs or as the copy engine's own code.
TEST(FriendlyIoError, TheRecycleBinSaysInUseInTheWordsARemovalUses) {
  const std::string in_use = "In use by another app. Quit that app, then clean again.";
  struct Case {
    std::optional<uint32_t> code;
    const char* description;
    std::string message;
  };
  // In-use codes appear both plainly and in HRESULT form. Any other code, or no code, gives the
  // bin sentence quoting the description, so 0x80070005 is not read as blocked here.
  const std::vector<Case> cases = {
      {32, "The process cannot access the file because it is being used by another process. (os error 32)", in_use},
      {33, "error 0x21", in_use},
      {0x80070020, "error 0x80070020", in_use},
      {0x80070021, "error 0x80070021", in_use},
      {0x80270027, "error 0x80270027", in_use},
      {0x80070005, "error 0x80070005",
       "Couldn't move this to the Recycle Bin (error 0x80070005). Nothing was deleted."},
      {0x80270020, "error 0x80270020",
       "Couldn't move this to the Recycle Bin (error 0x80270020). Nothing was deleted."},
      {std::nullopt, "this drive has no Recycle Bin",
       "Couldn't move this to the Recycle Bin (this drive has no Recycle Bin). Nothing was deleted."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(recycle_bin_failure_text(IoError{c.code, IoErrorKind::Other, c.description}), c.message) << c.description;
    // For the in-use rows, friendly_io_error must agree, so a held file reads the same whether it
    // was being removed or moved to the bin.
    if (c.message == in_use) {
      EXPECT_EQ(friendly_io_error(IoError{c.code, IoErrorKind::Other, c.description}), in_use);
    }
  }
}

}  // namespace
}  // namespace kelpa
