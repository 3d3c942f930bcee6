#include "platform/own_changes.h"

#include <gtest/gtest.h>

namespace kelpa::platform {
namespace {

constexpr uint64_t kSecond = 1'000'000'000;

// Only a change stamped while Kelpa's own act on that very file ran is told as the time before it;
// a second act keeps the time from before the first, and a change after the act stands.
TEST(OwnChanges, OnlyAStampOfKelpasOwnActIsToldAsTheTimeBefore) {
  OwnChanges own;
  const FileId file{1, 42}, other{1, 43};
  const uint64_t before = OwnChanges::now_ns() - 60 * kSecond;

  uint64_t from = OwnChanges::now_ns();
  own.note(file, before, from);
  // The second act finds the first one's stamp.
  uint64_t again = OwnChanges::now_ns();
  own.note(file, from, again);
  const uint64_t later = OwnChanges::now_ns() + kSecond;

  struct Row {
    FileId id;
    uint64_t changed;
    uint64_t told;
  };
  for (const auto& [id, changed, told] : {Row{file, again, before}, Row{file, later, later},
                                          Row{file, from - kSecond, from - kSecond}, Row{other, again, again}}) {
    EXPECT_EQ(own.genuine(id, changed), told) << id.index << " " << changed;
  }
}

}  // namespace
}  // namespace kelpa::platform
