// Orphaned tool caches: real cache folders, and the program lookup as the platform does it (a PATH
// search here, with stand-ins for the tools that are still installed).
#include "scanners/tools/orphaned_tool_caches.h"

#include <gtest/gtest.h>

#include "scanners/outside/outside_tool.h"
#include "support/fixture_home.h"

namespace kelpa {
namespace {

// A lookup that cannot tell, as where.exe that hangs past its time-out or cannot start.
class LookupFails final : public platform::ProcessRunner {
 public:
  Expected<platform::ProcessOutput, platform::IoError> run(std::string_view, const std::vector<std::string>&,
                                                           uint64_t) override {
    return platform::not_available();
  }
  Expected<std::optional<std::string>, platform::IoError> find_program(std::string_view, uint64_t) override {
    return platform::io_failure("did not end within 10000 ms");
  }
};

TEST(OrphanedToolCaches, ALookupThatCannotTellCountsAsInstalled) {
  testing::FixtureHome home;
  home.file("Users/ana/.gradle/caches/a.jar", 5000);
  LookupFails lookup;
  platform::Platform slow{.env = home.env, .fs = home.fs, .clock = home.clock, .processes = lookup};
  EXPECT_TRUE(program_installed(lookup, "gradle"));
  EXPECT_TRUE(scan_orphaned_caches(slow, home.home, home.progress).items.empty());
}

}  // namespace
}  // namespace kelpa

#ifndef _WIN32
#include "platform/posix/posix_processes.h"
#include "support/path_stand_ins.h"

namespace kelpa {
namespace {

TEST(OrphanedToolCaches, ReportsTheCachesOfToolsThatAreGoneLargestFirst) {
  testing::FixtureHome home;
  home.file("Users/ana/.gradle/caches/a.jar", 5000);
  home.file("Users/ana/go/pkg/mod/cache/x.zip", 9000);
  home.file("Users/ana/.m2/repository/a.pom", 3000);  // mvn is still installed
  home.folder("Users/ana/.conda/pkgs");               // empty: nothing to offer
  home.file("Users/ana/.ollama/models", 7000);        // a file, not a cache folder
  testing::PathStandIns tools(true);
  tools.add("mvn", "exit 0\n");
  platform::PosixProcessRunner runner;
  platform::Platform with_processes{.env = home.env, .fs = home.fs, .clock = home.clock, .processes = runner};

  auto category = scan_orphaned_caches(with_processes, home.home, home.progress);
  ASSERT_EQ(category.items.size(), 2u);
  const auto& go = category.items[0];
  EXPECT_EQ(go.category_name, "Orphaned Go Module Cache");
  EXPECT_EQ(go.path, home.home + "\\go\\pkg\\mod");
  EXPECT_EQ(go.reclaim, Reclaim::Free);
  EXPECT_TRUE(go.explanation.has_value());
  ASSERT_EQ(go.sub_items.size(), 1u);
  EXPECT_EQ(go.sub_items[0].name, "go\\pkg\\mod");
  EXPECT_EQ(go.sub_items[0].confidence, "confirmed");
  EXPECT_EQ(go.sub_items[0].type, "directory");
  EXPECT_EQ(category.items[1].category_name, "Orphaned Gradle Cache");
  EXPECT_EQ(category.items[1].sub_items[0].name, ".gradle");
  EXPECT_EQ(category.size, go.size + category.items[1].size);
}

TEST(OrphanedToolCaches, AnOrphanedModelStoreIsAsCostlyAsItsOwnRow) {
  testing::FixtureHome home;
  home.file("Users/ana/.ollama/models/blobs/sha256-1", 7000);
  home.file("Users/ana/.conda/pkgs/numpy.tar.bz2", 2000);
  testing::PathStandIns tools(true);
  platform::PosixProcessRunner runner;
  platform::Platform with_processes{.env = home.env, .fs = home.fs, .clock = home.clock, .processes = runner};

  auto category = scan_orphaned_caches(with_processes, home.home, home.progress);
  ASSERT_EQ(category.items.size(), 2u);
  EXPECT_EQ(category.items[0].category_name, "Orphaned Ollama Models");
  EXPECT_EQ(category.items[0].reclaim, Reclaim::Costly);
  EXPECT_EQ(category.items[1].category_name, "Orphaned Conda Packages");
  EXPECT_EQ(category.items[1].reclaim, Reclaim::Free);
}

TEST(OrphanedToolCaches, ThePathSearchFindsOnlyExecutableFiles) {
  testing::PathStandIns tools(true);
  tools.add("gradle", "exit 0\n");
  std::filesystem::create_directories(tools.dir().path() / "go");
  std::ofstream(tools.dir().path() / "mvn") << "#!/bin/sh\n";
  platform::PosixProcessRunner runner;
  auto gradle = runner.find_program("gradle", kProgramLookupTimeoutMs);
  ASSERT_TRUE(gradle && *gradle);
  EXPECT_EQ(**gradle, (tools.dir().path() / "gradle").string());
  for (const char* name : {"go", "mvn", "conda", "", "../gradle", "/bin/sh"}) {
    auto found = runner.find_program(name, kProgramLookupTimeoutMs);
    ASSERT_TRUE(found) << name;
    EXPECT_FALSE(found->has_value()) << name;
  }
}

}  // namespace
}  // namespace kelpa
#endif
