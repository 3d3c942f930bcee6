// Docker data: sizes as Docker prints them, the two items from its JSON lines, the prune commands
// and their reclaimed bytes, all against stand-ins of docker.exe at its fixed path (and, under Wine,
// its absence).
#include "clean/docker_removal.h"
#include "scanners/outside/docker_data.h"

#include <gtest/gtest.h>

#include "clean/tool_fixture.h"

namespace kelpa {
namespace {

using testing::ToolFixture;

// Each case traces parse_docker_size: a decimal number, optional spaces, then B, kB, MB, GB or TB
// as powers of 1000. So "1.2GB" gives 1.2 × 10^9 = 1,200,000,000, and a bare "12" is 12 bytes.
// Binary units, words, one-letter units, a sign, hex, a second dot, nan and empty text all give 0.
// "99999999999TB" is about 10^23, past the 64-bit range, and pins at UINT64_MAX.
TEST(DockerSize, ReadsADecimalNumberAndAnSiUnit) {
  struct Case {
    const char* text;
    uint64_t bytes;
  } cases[] = {
      {"1.2GB", 1'200'000'000},
      {"512kB", 512'000},
      {" 3 MB ", 3'000'000},
      {"0B", 0},
      {"12", 12},
      {"1.5KiB", 0},
      {"2 BYTES", 0},
      {"7K", 0},
      {"-3GB", 0},
      {"abc", 0},
      {"", 0},
      {"1.5TB", 1'500'000'000'000},
      {"0x10B", 0},
      {"99999999999TB", UINT64_MAX},
      {"1.2.3GB", 0},
      {"nanGB", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_docker_size(c.text), c.bytes) << c.text;
}

#ifdef _WIN32
TEST(DockerOnThisHost, WithoutDockerTheScanFindsNothingAndCleaningSaysSo) {
  ToolFixture f;
  // Nothing may answer at kDockerProgram for this test to hold, so a host that has Docker skips
  // instead of failing.
  if (f.fs.metadata(kDockerProgram, true)) GTEST_SKIP() << "this Windows has Docker Desktop";
  auto category = scan_docker(f.platform);
  EXPECT_TRUE(category.items.empty());
  EXPECT_EQ(category.size, 0u);
  EXPECT_EQ(remove_docker_item(f.platform, "docker://builder").message,
            "Docker didn't respond. Start Docker Desktop, then clean again.");
}
#else
const std::string kDocker(kDockerProgram);

// A stand-in that answers the two queries from files beside it and prunes with a given report.
std::string docker_script(const std::string& df, const std::string& images, const std::string& prune = "",
                          const std::string& fail = "") {
  // The script branches on its first two arguments and exits 9 unless the remaining flags match
  // exactly, so any change in what the code sends fails the tests. A prune writes its subcommand
  // to "$0.pruned" beside the script, which shows whether docker ran at all. The texts sit inside
  // single quotes and must contain none. fail is spliced after the images output, so "; exit 3"
  // prints the list and then fails.
  return "case \"$1 $2\" in\n"
         "  'system df') [ \"$3 $4\" = '--format {{json .}}' ] || exit 9; printf '%s' '" +
         df +
         "' ;;\n"
         "  'images --filter') [ \"$3 $4 $5\" = 'dangling=true --format {{json .}}' ] || exit 9; printf '%s' '" +
         images + "' " + fail +
         ";;\n"
         "  'builder prune'|'image prune') [ \"$3\" = -f ] || exit 9; echo \"$1\" > \"$0.pruned\"; printf '%s' '" +
         prune +
         "' ;;\n"
         "  *) exit 9 ;;\n"
         "esac\n";
}

// Traced: the Images line, the non-JSON line and the second Build Cache line are passed over. The
// first Build Cache line, "2.5GB (100%)" ended by \r\n, gives 2,500,000,000. Images add 1.5GB +
// 250MB + 12kB = 1,750,012,000; "{garbage" and the numeric Size 12 add nothing. The total is
// 4,250,012,000.
TEST(ScanDocker, BuildCacheAndDanglingImagesInTableOrder) {
  ToolFixture f;
  f.stand_in(
      kDocker,
      docker_script("{\"Type\":\"Images\",\"Reclaimable\":\"9GB (50%)\"}\n"
                    "not json at all\n"
                    "{\"Type\":\"Build Cache\",\"Reclaimable\":\"2.5GB (100%)\"}\r\n"
                    "{\"Type\":\"Build Cache\",\"Reclaimable\":\"7GB\"}\n",
                    "{\"Size\":\"1.5GB\"}\n{\"Size\":\"250MB\"}\n{garbage\n{\"Size\":12}\n{\"Size\":\"12kB\"}\n"));
  auto category = scan_docker(f.platform);
  ASSERT_EQ(category.items.size(), 2u);
  EXPECT_EQ(category.items[0].category_name, "Docker Build Cache");
  EXPECT_EQ(category.items[0].path, "docker://builder");
  EXPECT_EQ(category.items[0].size, 2'500'000'000u);
  EXPECT_EQ(category.items[0].reclaim, Reclaim::Costly);
  EXPECT_EQ(category.items[1].category_name, "Unused Docker Images");
  EXPECT_EQ(category.items[1].size, 1'750'012'000u);
  EXPECT_EQ(category.items[1].reclaim, Reclaim::Free);
  ASSERT_EQ(category.items[1].sub_items.size(), 1u);
  EXPECT_EQ(category.items[1].sub_items[0].path, "docker://dangling-images");
  EXPECT_EQ(category.items[1].sub_items[0].type, "directory");
  EXPECT_TRUE(category.items[1].explanation.has_value());
  EXPECT_EQ(category.size, 4'250'012'000u);
}

// The second script exits 1 on every call, printing a size only for images, and no item results.
// Failing images still leave the build cache item. A zero cache, odd units and non-UTF-8 bytes
// each give no item.
TEST(ScanDocker, WhatIsLeftWhenDockerFailsOrPrintsNothingUseful) {
  struct Case {
    const char* name;
    std::string script;  // empty: no docker.exe at all
    size_t items;
  } cases[] = {
      {"absent", "", 0},
      {"disk usage fails, images would answer", "[ \"$1\" = images ] && echo '{\"Size\":\"1GB\"}'; exit 1\n", 0},
      {"images fail", docker_script("{\"Type\":\"Build Cache\",\"Reclaimable\":\"1GB\"}", "", "", "; exit 3"), 1},
      {"zero cache with text after it", docker_script("{\"Type\":\"Build Cache\",\"Reclaimable\":\"0B (0%)\"}", ""), 0},
      {"odd units and garbage",
       docker_script("{\"Type\":\"Build Cache\",\"Reclaimable\":\"3GiB\"}", "{\"Size\":\"4 gigs\"}"), 0},
      {"not UTF-8", "printf '\\377\\376'\n", 0},
  };
  for (const auto& c : cases) {
    ToolFixture f;
    if (!c.script.empty()) f.stand_in(kDocker, c.script);
    auto category = scan_docker(f.platform);
    EXPECT_EQ(category.items.size(), c.items) << c.name;
    if (c.items == 1) {
      EXPECT_EQ(category.items[0].path, "docker://builder") << c.name;
    }
  }
}

TEST(RunDocker, AHangingDockerIsKilledAtItsTimeOut) {
  ToolFixture f;
  // exec makes the sleeping process the very one that was started, so killing it ends the run. The
  // line printed before the hang still yields nullopt.
  f.stand_in(kDocker, "echo started\nexec sleep 600\n");
  EXPECT_EQ(run_docker(f.platform, {"system", "df"}, 1), std::nullopt);
}

TEST(RemoveDocker, PrunesTheChosenItemAndCountsWhatDockerReports) {
  ToolFixture f;
  // The amount comes from the "Total reclaimed space" line, 1.2GB giving 1,200,000,000. The
  // .pruned file shows the prune really ran.
  f.stand_in(kDocker, docker_script("", "", "Deleted build cache objects:\nabc\n\nTotal reclaimed space: 1.2GB\n"));
  auto outcome = remove_docker_item(f.platform, "docker://builder");
  EXPECT_EQ(outcome.kind, RemovalOutcome::Kind::Freed);
  EXPECT_EQ(outcome.bytes, 1'200'000'000u);
  EXPECT_TRUE(std::filesystem::exists(f.host(kDocker + ".pruned")));

  // A report with no total line still counts as freed, with 0 bytes.
  f.stand_in(kDocker, docker_script("", "", "nothing to report\n"));
  outcome = remove_docker_item(f.platform, "docker://dangling-images");
  EXPECT_EQ(outcome.kind, RemovalOutcome::Kind::Freed);
  EXPECT_EQ(outcome.bytes, 0u);
}

TEST(RemoveDocker, UnknownItemsStartNothingAndSilentDockerFails) {
  ToolFixture f;
  f.stand_in(kDocker, docker_script("", "", "Total reclaimed space: 1GB\n"));
  // Only exact item paths are accepted. An empty name, a different case, a trailing slash or an
  // unknown kind each fail before docker starts, as the missing .pruned file confirms.
  for (const char* path : {"docker://", "docker://Builder", "docker://builder/", "docker://volumes"}) {
    auto outcome = remove_docker_item(f.platform, path);
    EXPECT_EQ(outcome.kind, RemovalOutcome::Kind::Failed) << path;
    EXPECT_EQ(outcome.message, "Unrecognised Docker item.") << path;
  }
  EXPECT_FALSE(std::filesystem::exists(f.host(kDocker + ".pruned")));

  // A nonzero exit outweighs a printed total, and a deleted program gives the same message.
  f.stand_in(kDocker, "echo 'Total reclaimed space: 1GB'\nexit 1\n");
  auto outcome = remove_docker_item(f.platform, "docker://builder");
  EXPECT_EQ(outcome.message, "Docker didn't respond. Start Docker Desktop, then clean again.");
  std::filesystem::remove(f.host(kDocker));
  EXPECT_EQ(remove_docker_item(f.platform, "docker://builder").message,
            "Docker didn't respond. Start Docker Desktop, then clean again.");
}

#endif

}  // namespace
}  // namespace kelpa
