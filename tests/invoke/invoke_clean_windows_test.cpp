// The clean through the real kelpa-invoke.exe on the Windows build: the shell's own Recycle Bin
// calls, for real (under Wine too).
#ifdef _WIN32
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/win32/wide.h"
#include "support/fakes.h"
#include "support/fixture_home.h"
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

// A home folder of the test's own, with a bin of its own under Wine (see above), and what the
// scan and the clean answer over it.
class WindowsHome {
 public:
  WindowsHome() {
    std::filesystem::create_directories(fixture.root.path() / "data");
    if (auto data = testing::wine_host_name(fixture.root.path() / "data"); !data.empty()) env["XDG_DATA_HOME"] = data;
  }
  Json scan() {
    auto lines = testing::invoke_all(
        {{{"id", 1},
          {"cmd", "start_scan"},
          {"args", {{"skipNodeModules", false}, {"scanSnapshots", false}, {"keepPaths", Json::array()}}}}},
        env);
    return (*answer(lines, 1))["value"];
  }
  Json clean(const std::vector<std::string>& paths, const std::vector<std::string>& trash) {
    auto lines = testing::invoke_all({{{"id", 1},
                                       {"cmd", "clean_files"},
                                       {"args",
                                        {{"paths", paths},
                                         {"trashPaths", trash},
                                         {"ignoreSystemWriteFailures", false},
                                         {"keepPaths", Json::array()}}}}},
                                     env);
    return (*answer(lines, 1))["value"];
  }
  // The row of the scan's answer named `name` in `category`; null when there is none.
  static Json row(const Json& results, const std::string& category, const std::string& name) {
    for (const auto& item : results[category]["items"]) {
      if (item.value("categoryName", "") == name) return item;
    }
    return Json();
  }

  testing::FixtureHome fixture;
  testing::EnvChanges env = {
      {"USERPROFILE", fixture.win("Users/ana")}, {"LOCALAPPDATA", std::nullopt}, {"APPDATA", std::nullopt}};
};

const std::string kPackages = "Users/ana/.nuget/packages/";

// A file below eight long folder names inside a version of `package`, as a path inside the packages
// folder: its full path lies past 300 characters, ten folders down, well within the walk's depth.
std::string deep_package_file(const std::string& package) {
  std::string path = package + "/1.0.0";
  for (int i = 0; i < 8; ++i) path += "/a-rather-long-folder-name-of-thirty-" + std::to_string(i);
  return path + "/leaf.bin";
}

// What NuGet writes beside a package it restored from a feed: only such a package is offered.
constexpr std::string_view kFeedRecord =
    R"({"version": 2, "contentHash": "x9Sm4v==", "source": "https://api.nuget.org/v3/index.json"})";

// The scan's sizes, its rows, and both cleans' figures reach a file however long its path.
TEST(InvokeCleanWindows, MeasuresAndTrashesFilesPastTheOldPathLimit) {
  WindowsHome home;
  const std::map<std::string, uint64_t> packages = {{"deep.pkg", 200'000}, {"deeper.pkg", 300'000}};
  for (const auto& [name, bytes] : packages) {
    const std::string deep = kPackages + deep_package_file(name);
    ASSERT_GT(home.fixture.win(deep).size(), 300u);
    home.fixture.file(deep, bytes);
    home.fixture.text(kPackages + name + "/1.0.0/.nupkg.metadata", std::string(kFeedRecord));
  }
  home.fixture.file(kPackages + "other.pkg/2.0.0/lib.bin", 1'800'000);
  home.fixture.text(kPackages + "other.pkg/2.0.0/.nupkg.metadata", std::string(kFeedRecord));
  const uint64_t record = kFeedRecord.size();

  const Json row = WindowsHome::row(home.scan(), "developerJunk", "NuGet Packages");
  ASSERT_FALSE(row.is_null());
  EXPECT_EQ(row["size"], 2'300'000 + 3 * record) << row.dump();
  std::map<std::string, uint64_t> listed;
  for (const auto& sub : row["subItems"]) listed[sub["name"]] = sub["size"];
  EXPECT_EQ(listed,
            (std::map<std::string, uint64_t>{
                {"deep.pkg", 200'000 + record}, {"deeper.pkg", 300'000 + record}, {"other.pkg", 1'800'000 + record}}))
      << row.dump();

  home.fixture.file("Users/ana/Downloads/a.iso", 1'000'000);
  home.fixture.file("Users/ana/Downloads/b.iso", 2'000'000);
  const std::vector<std::string> trashed = {home.fixture.win(kPackages + "deep.pkg"),
                                            home.fixture.win("Users/ana/Downloads/a.iso"),
                                            home.fixture.win("Users/ana/Downloads/b.iso")};
  std::vector<std::string> paths = trashed;
  paths.push_back(home.fixture.win(kPackages + "deeper.pkg"));
  const Json clean = home.clean(paths, trashed);
  EXPECT_EQ(clean["trashedBytes"], 3'200'000 + record) << clean.dump();
  EXPECT_EQ(clean["reclaimedBytes"], 300'000 + record) << clean.dump();
  EXPECT_EQ(clean["errors"].size(), 0u) << clean.dump();
  for (const char* gone : {"deep.pkg", "deeper.pkg"}) {
    EXPECT_FALSE(std::filesystem::exists(home.fixture.host(kPackages + gone))) << gone;
  }
  // Under Wine the bin is the test's own folder: the package arrived there whole.
  if (home.env.contains("XDG_DATA_HOME")) {
    const std::string in_bin = "data/Trash/files/" + deep_package_file("deep.pkg");
    EXPECT_EQ(std::filesystem::file_size(home.fixture.host(in_bin)), 200'000u) << in_bin;
  }
}

// A folder link inside an offered folder is measured as itself, and the clean never goes through
// it: what it leads to stays, and a link that stays is named as the link.
TEST(InvokeCleanWindows, ALinkInsideAnOfferedFolderIsMeasuredAsItself) {
  WindowsHome home;
  home.fixture.file("Users/ana/AppData/Local/npm-cache/_cacache/index-v5/00/entry", 5000);
  home.fixture.file("Users/ana/Documents/Important/keys.kdbx", 20'000);
  testing::HostLinks links;
  if (!links.make(home.fixture.host("Users/ana/Documents/Important"),
                  home.fixture.host("Users/ana/AppData/Local/npm-cache/_cacache/docs-link"))) {
    GTEST_SKIP() << "not under Wine";
  }
  const Json npm = WindowsHome::row(home.scan(), "developerJunk", "npm Cache");
  ASSERT_FALSE(npm.is_null());
  EXPECT_EQ(npm["size"], 5000) << npm.dump();

  const std::string cache = home.fixture.win("Users/ana/AppData/Local/npm-cache");
  Json clean = home.clean({cache}, {});
  EXPECT_TRUE(std::filesystem::exists(home.fixture.host("Users/ana/Documents/Important/keys.kdbx")));
  EXPECT_FALSE(std::filesystem::exists(home.fixture.host("Users/ana/AppData/Local/npm-cache/_cacache/index-v5")));
  if (std::filesystem::exists(
          std::filesystem::symlink_status(home.fixture.host("Users/ana/AppData/Local/npm-cache/_cacache/docs-link")))) {
    ASSERT_EQ(clean["errors"].size(), 1u) << clean.dump();
    EXPECT_NE(clean["errors"][0]["error"].get<std::string>().find("the link " + cache + "\\_cacache\\docs-link"),
              std::string::npos)
        << clean.dump();
  }
}

// A folder whose name ends in a dot goes for good with the folder holding it.
TEST(InvokeCleanWindows, AFolderNameEndingInADotGoesForGood) {
  WindowsHome home;
  home.fixture.file("Users/ana/AppData/Local/npm-cache/_cacache/index", 5000);
  const std::string cache = home.fixture.win("Users/ana/AppData/Local/npm-cache");
  const std::wstring dotted = platform::long_path(cache + "\\_cacache\\dir.");
  ASSERT_TRUE(CreateDirectoryW(dotted.c_str(), nullptr));
  HANDLE file = CreateFileW((dotted + L"\\f.bin").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  std::string bytes(3000, 'f');
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);

  Json clean = home.clean({cache}, {});
  EXPECT_EQ(clean["errors"].size(), 0u) << clean.dump();
  EXPECT_EQ(GetFileAttributesW(platform::long_path(cache).c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace kelpa
#endif
