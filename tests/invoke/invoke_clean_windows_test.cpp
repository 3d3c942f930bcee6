// The clean through the real kelpa-invoke.exe on the Windows build: the shell's own Recycle Bin
// calls, for real (under Wine too).
#ifdef _WIN32
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/fakes.h"
#include "support/invoke_process.h"
#include "support/wine_host.h"

namespace kelpa {
namespace {

namespace fs = std::filesystem;
using testing::answer;

TEST(InvokeCleanWindows, MovesToTheRecycleBinDeletesAndEmpties) {
  testing::TempDir root;
  fs::create_directories(root.path() / "Users/ana/Downloads");
  std::ofstream(root.path() / "Users/ana/Downloads/old.iso") << std::string(5000, 'i');
  std::ofstream(root.path() / "Users/ana/Downloads/tmp.log") << std::string(3000, 'l');
  std::string home = root.str() + "\\Users\\ana";
  std::string trashed = home + "\\Downloads\\old.iso";
  std::string deleted = home + "\\Downloads\\tmp.log";
  testing::EnvChanges env = {{"USERPROFILE", home}};
  // Under Wine, a bin of the test's own: what other tests leave in the shared one (Wine's shell
  // empties no folder) would make emptying it fail here.
  fs::create_directories(root.path() / "data");
  if (auto data = testing::wine_host_name(root.path() / "data"); !data.empty()) env["XDG_DATA_HOME"] = data;

  auto lines = testing::invoke_all({{{"id", 1},
                                     {"cmd", "clean_files"},
                                     {"args",
                                      {{"paths", {trashed, deleted, home, "C:\\Windows"}},
                                       {"trashPaths", {trashed}},
                                       {"ignoreSystemWriteFailures", false},
                                       {"keepPaths", Json::array()}}}}},
                                   env);
  const Json clean = (*answer(lines, 1))["value"];
  EXPECT_EQ(clean["trashedBytes"], 5000);
  EXPECT_GT(clean["reclaimedBytes"].get<uint64_t>(), 0u);
  EXPECT_EQ(clean["errors"].size(), 2u) << clean.dump();
  EXPECT_FALSE(fs::exists(root.path() / "Users/ana/Downloads/old.iso"));
  EXPECT_FALSE(fs::exists(root.path() / "Users/ana/Downloads/tmp.log"));
  EXPECT_TRUE(fs::exists(root.path() / "Users/ana/Downloads"));
  // The scan runs apart from the clean, which only answers once the move is done.
  lines = testing::invoke_all(
      {{{"id", 2},
        {"cmd", "start_scan"},
        {"args", {{"skipNodeModules", false}, {"scanSnapshots", false}, {"keepPaths", Json::array()}}}}},
      env);
  // The bin is shared with everything else on the machine, so it holds at least the moved file.
  const Json trash = (*answer(lines, 2))["value"]["trash"];
  ASSERT_EQ(trash["items"].size(), 1u) << trash.dump();
  EXPECT_EQ(trash["items"][0]["path"], "recyclebin://all");
  EXPECT_GE(trash["size"].get<uint64_t>(), 5000u);

  lines = testing::invoke_all({{{"id", 1}, {"cmd", "empty_trash"}}}, env);
  EXPECT_TRUE((*answer(lines, 1))["ok"].get<bool>()) << answer(lines, 1)->dump();
}

}  // namespace
}  // namespace kelpa
#endif
