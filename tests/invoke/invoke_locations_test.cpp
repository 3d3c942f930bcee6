// A scan through the real kelpa-invoke over a small home folder holding a little of every known
// location: the items, sizes, reclaim kinds and explanations the front end receives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include <nlohmann/json.hpp>

#include "scanners/catalog.h"
#include "support/fixture_home.h"
#include "support/invoke_process.h"

namespace kelpa {
namespace {

using testing::invoke_all;

// This fixture delegates file creation and Windows path spelling to FixtureHome. Each scan is run
// against that home with a controlled environment.
class InvokeLocations : public ::testing::Test {
 protected:
  void file(const std::string& relative, uint64_t bytes) { fixture.file(relative, bytes); }
  void text(const std::string& relative, const std::string& content) { fixture.text(relative, content); }
  std::string win(const std::string& relative) const { return fixture.win(relative); }

  // Sends one start_scan request and returns the first output line that carries an id. It returns
  // an empty Json if no line does, so the ok check fails with a readable dump.
  Json scan(Json keep_paths = Json::array(), bool skip_node_modules = false) {
    Json request = {
        {"id", 1},
        {"cmd", "start_scan"},
        {"args", {{"skipNodeModules", skip_node_modules}, {"scanSnapshots", false}, {"keepPaths", keep_paths}}}};
    // The unset variables keep values from the test machine out of the scan. This leaves
    // USERPROFILE and WINDIR as the only locations supplied from outside.
    testing::EnvChanges env{{"KELPA_DRIVES", "C=" + fixture.root.str()},
                            {"USERPROFILE", win("Users/ana")},
                            {"WINDIR", win("Windows")},
                            {"LOCALAPPDATA", std::nullopt},
                            {"APPDATA", std::nullopt},
                            {"ANDROID_HOME", std::nullopt},
                            {"ANDROID_SDK_ROOT", std::nullopt}};
#ifndef _WIN32
    // Gradle stays installed here, so its caches are known locations and not an orphaned cache.
    text("bin/gradle", "#!/bin/sh\n");
    // The stub gradle needs the execute bit to count as installed.
    std::filesystem::permissions(fixture.host("bin/gradle"), std::filesystem::perms::owner_all);
    env["PATH"] = fixture.root.str() + "/bin";
#endif
    auto lines = invoke_all({request}, env);
    for (const auto& line : lines) {
      if (line.contains("id")) return line;
    }
    return Json();
  }

  testing::FixtureHome fixture;
};

const std::string kHome = "Users/ana/";
const std::string kLocal = kHome + "AppData/Local/";
const std::string kRoaming = kHome + "AppData/Roaming/";

// One expected item. Items are matched by their position within the category, in the order listed
// below.
struct Expected {
  std::string category;
  std::string name;
  std::string path;
  uint64_t size;
  std::string reclaim;
  // The rows are compared in order.
  std::vector<std::string> rows;  // sub-item names, as shown
};

TEST_F(InvokeLocations, FillsEveryKnownLocationCategoryWithMeasuredExplainedItems) {
  file(kLocal + "Temp/setup.log", 1200);
  file("Windows/Temp/patch.tmp", 800);
  // The file is created empty and then resized to 3 GiB, so the oversized history exists without
  // writing its bytes.
  file(kRoaming + "Code/User/globalStorage/state.vscdb", 0);
  std::filesystem::resize_file(fixture.host(kRoaming + "Code/User/globalStorage/state.vscdb"), 3ull << 30);
  file(kLocal + "npm-cache/_cacache/index", 5000);
  file(kHome + ".gradle/caches/modules-2/lib.jar", 3000);
  file(kHome + ".cache/huggingface/hub/models--gpt2/blobs/abc", 4000);
  file(kHome + ".cache/huggingface/xet/chunks/c1", 1500);
  file(kRoaming + "Code/Cache/Cache_Data/f_000001", 2500);
  file(kRoaming + "Code/CachedData/1a2b/out.js", 500);
  file(kRoaming + "Claude/Cache/Cache_Data/data_1", 700);
  file(kHome + ".claude/debug/session.txt", 300);
  file(kHome + ".gemini/antigravity/browser_recordings/run-1/video.webm", 900);
  file(kLocal + "Google/Chrome/User Data/OptGuideOnDeviceModel/weights.bin", 1100);
  file(kRoaming + "Adobe/Common/Media Cache Files/clip.cfa", 600);
  file(kLocal + "Google/Chrome/User Data/Default/IndexedDB/https_mail.leveldb/lost/000001.ldb", 400);
  file(kLocal + "Google/Chrome/User Data/Default/Cache/Cache_Data/f_1", 800);
  file(kHome + "VirtualBox VMs/dev/dev.vdi", 2000);
  const std::string workspace_json = R"({"folder":")" + testing::file_address(win("Users/ana/old-project")) + R"("})";
  text(kRoaming + "Code/User/workspaceStorage/9f2e/workspace.json", workspace_json);
  file(kRoaming + "Code/User/workspaceStorage/9f2e/state.vscdb", 640);
  // Ages the files before scanning, since the Temp items need files that are old enough to be
  // offered.
  fixture.settle();

  Json reply = scan();
  ASSERT_TRUE(reply.value("ok", false)) << reply.dump();
  const Json& results = reply["value"];

  const std::string home = win("Users/ana");
  const std::string local = home + "\\AppData\\Local\\";
  const std::string roaming = home + "\\AppData\\Roaming\\";
  // The workspace item is measured as the whole folder: 640 bytes of state plus the workspace.json
  // text.
  uint64_t workspace_size = 640 + workspace_json.size();
  const std::vector<Expected> expected = {
      {"systemJunk", "User Temp", local + "Temp", 1200, "free", {"setup.log"}},
      {"systemJunk", "Windows Temp", win("Windows/Temp"), 800, "free", {"patch.tmp"}},
      {"systemJunk",
       "Oversized Editor History",
       roaming + "Code\\User\\globalStorage\\state.vscdb",
       3ull << 30,
       "reportOnly",
       {}},
      {"developerJunk", "npm Cache", local + "npm-cache", 5000, "free", {"_cacache"}},
      {"developerJunk", "Gradle Caches", home + "\\.gradle\\caches", 3000, "costly", {"modules-2"}},
      {"aiJunk", "Hugging Face Hub Cache", home + "\\.cache\\huggingface", 4000, "costly", {"hub"}},
      {"aiJunk", "Hugging Face Xet Cache", home + "\\.cache\\huggingface\\xet", 1500, "free", {"chunks"}},
      {"ideJunk", "Code", roaming + "Code", 3000, "free", {"Cache", "CachedData"}},
      {"aiAppJunk", "Claude Desktop", roaming + "Claude", 700, "free", {"Cache"}},
      {"aiAppJunk", "Claude Code Debug Logs", home + "\\.claude\\debug", 300, "free", {"session.txt"}},
      {"aiAppJunk",
       "Antigravity Browser Recordings",
       home + "\\.gemini\\antigravity\\browser_recordings",
       900,
       "judgment",
       {"run-1"}},
      {"aiAppJunk",
       "Chrome Gemini Nano Model",
       local + "Google\\Chrome\\User Data\\OptGuideOnDeviceModel",
       1100,
       "judgment",
       {"OptGuideOnDeviceModel"}},
      {"creativeJunk", "Adobe Media Cache", roaming + "Adobe", 600, "free", {"Common\\Media Cache Files"}},
      {"appJunk",
       "Chrome Recovery Dumps",
       local + "Google\\Chrome\\User Data",
       400,
       "free",
       {"Default / IndexedDB / https_mail.leveldb"}},
      {"appJunk", "Google Chrome", local + "Google\\Chrome\\User Data", 800, "free", {"Default\\Cache"}},
      {"vmImages", "VirtualBox VMs", home + "\\VirtualBox VMs", 2000, "judgment", {"dev"}},
      {"orphanedCaches",
       "Orphaned Code Workspaces",
       roaming + "Code\\User\\workspaceStorage",
       workspace_size,
       "judgment",
       {"9f2e"}},
  };

  // Counts the items checked per category, which gives the index of the next expected item in that
  // category.
  std::map<std::string, size_t> seen_per_category;
  for (const auto& e : expected) {
    const Json& items = results[e.category]["items"];
    size_t index = seen_per_category[e.category]++;
    ASSERT_GT(items.size(), index) << e.category << " lacks " << e.name << ": " << results[e.category].dump();
    const Json& item = items[index];
    EXPECT_EQ(item["categoryName"], e.name) << e.category;
    EXPECT_EQ(item["path"], e.path) << e.name;
    EXPECT_EQ(item["size"].get<uint64_t>(), e.size) << e.name;
    EXPECT_EQ(item["reclaim"], e.reclaim) << e.name;
    std::vector<std::string> rows;
    for (const auto& row : item["subItems"]) rows.push_back(row["name"]);
    EXPECT_EQ(rows, e.rows) << e.name;
    // The orphaned workspace item takes its explanation from the "Orphaned Editor Workspaces"
    // entry instead of its own name.
    const std::string key = e.name == "Orphaned Code Workspaces" ? "Orphaned Editor Workspaces" : e.name;
    auto description = item_description(key);
    ASSERT_TRUE(description.has_value()) << e.name;
    EXPECT_EQ(item.value("explanation", ""), std::string(*description)) << e.name;
  }
  // Each category must hold exactly the expected items and nothing more.
  for (const auto& [category, count] : seen_per_category) {
    EXPECT_EQ(results[category]["items"].size(), count) << category << ": " << results[category].dump();
  }

  // The editor history is shown for information: its bytes are not in the category's total.
  EXPECT_EQ(results["systemJunk"]["size"].get<uint64_t>(), 2000u);
  // 4000 from the hub cache plus 1500 from the xet cache gives 5500.
  EXPECT_EQ(results["aiJunk"]["size"].get<uint64_t>(), 5500u);
  // 700 + 300 + 900 + 1100 gives 3000.
  EXPECT_EQ(results["aiAppJunk"]["size"].get<uint64_t>(), 3000u);
  // 400 from the recovery dumps plus 800 from the Chrome cache gives 1200.
  EXPECT_EQ(results["appJunk"]["size"].get<uint64_t>(), 1200u);
  EXPECT_EQ(results["orphanedCaches"]["size"].get<uint64_t>(), workspace_size);
}

// A Keep List entry names the Yarn cache as Windows would, in any case and with either separator,
// and keeps it out of the results all the same.
TEST_F(InvokeLocations, AKeptFolderStaysOutWhateverItsSpelling) {
  file(kLocal + "Yarn/Cache/v6/npm-left-pad.tgz", 900);
  auto yarn_items = [](const Json& reply) {
    size_t found = 0;
    for (const auto& item : reply["value"]["developerJunk"]["items"])
      found += item.value("categoryName", "") == "Yarn Cache";
    return found;
  };
  // The upper-case spelling with a trailing backslash checks that matching ignores case and a
  // final separator.
  const std::string upper = win("USERS/ANA/APPDATA/LOCAL/YARN/CACHE");
  // shown is how many Yarn Cache items the scan should report with that Keep List.
  const struct {
    Json keep;
    size_t shown;
  } cases[] = {
      {Json::array(), 1},
      {Json::array({win("Users/ana/AppData/Local/Yarn/Cache")}), 0},
      {Json::array({upper + "\\"}), 0},
      {Json::array({win("Users/ana/AppData/Local/Yarn")}), 0},
      {Json::array({win("Users/ana/AppData/Local/Yarn/Cache2")}), 1},
  };
  // Each case runs a fresh scan over the same home.
  for (const auto& c : cases) {
    Json reply = scan(c.keep);
    ASSERT_TRUE(reply.value("ok", false)) << reply.dump();
    EXPECT_EQ(yarn_items(reply), c.shown) << c.keep.dump();
  }
}

// A repository cloned into Temp and a project with its packages: with the switch on their ".git"
// and "node_modules" are not measured, and their rows say that they hold such a folder, which
// goes with them. With it off everything is measured and no row says so.
TEST_F(InvokeLocations, ARowThatHoldsAnUnmeasuredRepositorySaysSo) {
  // pack is a 5000-byte file inside .git, so skipping .git takes those 5000 bytes out of repo's
  // size.
  file(kLocal + "Temp/repo/.git/objects/pack", 5000);
  file(kLocal + "Temp/repo/main.c", 1000);
  file(kLocal + "Temp/web/node_modules/lib/index.js", 2000);
  file(kLocal + "Temp/web/index.js", 100);
  file(kLocal + "Temp/plain/setup.log", 300);
  // Temp offers only what was written before the last day.
  fixture.settle();
  const struct {
    bool skip;
    // Rows are listed by size, largest first. With skipping on, repo 1000 comes before plain 300
    // and web 100. With it off, web's 2100 moves ahead of plain.
    std::vector<std::tuple<std::string, uint64_t, bool>> rows;  // name, size, holdsUnmeasured
  } cases[] = {
      {true, {{"repo", 1000, true}, {"plain", 300, false}, {"web", 100, true}}},
      {false, {{"repo", 6000, false}, {"web", 2100, false}, {"plain", 300, false}}},
  };
  for (const auto& c : cases) {
    // The skip switch is sent as skipNodeModules, and these rows show that it also leaves .git
    // unmeasured.
    Json reply = scan(Json::array(), c.skip);
    ASSERT_TRUE(reply.value("ok", false)) << reply.dump();
    std::vector<std::tuple<std::string, uint64_t, bool>> rows;
    for (const auto& item : reply["value"]["systemJunk"]["items"]) {
      // Only the User Temp item's rows are compared. Other systemJunk items are ignored.
      if (item["categoryName"] != "User Temp") continue;
      for (const auto& row : item["subItems"])
        rows.emplace_back(row["name"], row["size"], row.value("holdsUnmeasured", false));
    }
    EXPECT_EQ(rows, c.rows) << "skipNodeModules " << c.skip;
  }
}

}  // namespace
}  // namespace kelpa
