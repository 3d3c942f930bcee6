#include "platform/recycle_bin_room.h"

#include <gtest/gtest.h>

namespace kelpa::platform {
namespace {

constexpr uint64_t kMiB = 1 << 20;

// What Windows would delete for good instead of recycling is never handed to the bin.
TEST(RecycleBinRoom, RefusesWhatTheDrivesBinWouldDeleteForGood) {
  struct Case {
    const char* name;
    RecycleBinSettings settings;
    uint64_t bytes;
    std::optional<std::string> refusal;
  };
  const std::string off = "the Recycle Bin is turned off for this drive";
  const std::string large = "it is larger than the Recycle Bin of this drive can hold";
  const Case cases[] = {
      {"bin turned off", {true, 10'000, 1'000'000 * kMiB}, 1, off},
      {"within the set capacity", {false, 10, 1'000'000 * kMiB}, 10 * kMiB, std::nullopt},
      {"above the set capacity", {false, 10, 1'000'000 * kMiB}, 10 * kMiB + 1, large},
      {"capacity set to nothing", {false, 0, 1'000'000 * kMiB}, 1, large},
      {"default share of the drive", {false, std::nullopt, 100 * kMiB}, 5 * kMiB, std::nullopt},
      {"above the default share", {false, std::nullopt, 100 * kMiB}, 5 * kMiB + 1, large},
      {"a drive of unknown size", {false, std::nullopt, 0}, 1, large},
      {"an empty folder", {false, std::nullopt, 0}, 0, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(recycle_bin_refusal(c.settings, c.bytes), c.refusal) << c.name;
}

// A drive's bin, or one of a drive mounted in a folder, in any letter case and any spelling of the
// path; a name that only looks like it is no bin.
TEST(RecycleBinRoom, TellsWhatLiesInADrivesBinAlready) {
  for (const char* inside : {"C:\\$Recycle.Bin", "C:\\$RECYCLE.BIN\\S-1-5-21-7\\$RABC.txt", "d:/$recycle.bin/x",
                             "\\\\?\\C:\\$Recycle.Bin\\S-1\\$R1", "\\\\srv\\share\\$Recycle.Bin\\S-1",
                             "C:\\Mounted\\$Recycle.Bin\\S-1\\$R2\\inner.bin"}) {
    EXPECT_TRUE(lies_in_recycle_bin(inside)) << inside;
  }
  for (const char* outside : {"C:\\", "C:\\Users\\me\\Recycle.Bin", "C:\\$Recycle.Bin.old\\x", "C:\\$Recycle",
                              "C:\\Users\\me\\$Recycle.Bins", "C:\\x\\a$Recycle.Bin"}) {
    EXPECT_FALSE(lies_in_recycle_bin(outside)) << outside;
  }
}

}  // namespace
}  // namespace kelpa::platform
