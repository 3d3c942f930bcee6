/*
 * Tests selected_extra_roots, which answers the saved volume roots whose drives are attached, in
 * drive-letter order and in upper-case backslash form.
 */
#include "lib/host_services.h"

#include <gtest/gtest.h>

#include "platform/posix/posix_platform.h"
#include "support/fakes.h"

namespace kelpa {
namespace {

using testing::ManualClock;
using testing::MapEnvironment;
using testing::RecordingSink;
using testing::TempDir;

#ifndef _WIN32
TEST(SelectedExtraRoots, AnswersAttachedDrivesThatMatchTheSavedSelectionInDriveOrder) {
  TempDir d, e;
  // F maps to a folder that does not exist, and G is not in the table at all, so neither counts as
  // attached. "e:/" still comes back as "E:\\" after case and separator are normalized.
  auto drives = platform::DriveTable::parse("D=" + d.str() + ";E=" + e.str() + ";F=/nonexistent-kelpa-drive");
  platform::PosixFileSystem fs(drives);
  MapEnvironment env;
  ManualClock clock;
  platform::Platform p{env, fs, clock};
  RecordingSink sink;
  App app(p, sink);

  EXPECT_TRUE(selected_extra_roots(app).empty());
  app.volumes.roots = {"e:/", "F:\\", "D:\\", "G:\\"};
  EXPECT_EQ(selected_extra_roots(app), (std::vector<std::string>{"D:\\", "E:\\"}));
}

#else
TEST(SelectedExtraRoots, OnlyOnPosix) { GTEST_SKIP() << "attaches drives through the POSIX stand-in's drive table"; }
#endif

}  // namespace
}  // namespace kelpa
