// Toolchains, orphaned caches, old agent builds and agent sessions as the front end sees them: the
// real kelpa-invoke over a small home folder, a toolchain manager stand-in alone on PATH, and the
// real freedesktop Trash for the clean.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/fakes.h"
#include "support/fixture_home.h"
#include "support/invoke_process.h"

namespace kelpa {
namespace {

namespace fs = std::filesystem;
using testing::invoke_all;
using testing::TempDir;

// Each test gets a fresh temporary home from this fixture. It holds two rustup toolchains, an aged
// Gradle wrapper cache, a Code workspace whose folder is never created, three Claude Code builds
// with one of them linked, and one aged agent transcript with its companion folders.
class InvokeLeftovers : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two toolchains are installed, but the stub rustup below names stable as the default, so beta
    // is the only one the scan should offer.
    file("Users/ana/.rustup/toolchains/stable-x86_64-pc-windows-msvc/bin/rustc.exe", 4000);
    file("Users/ana/.rustup/toolchains/beta-x86_64-pc-windows-msvc/bin/rustc.exe", 4000);
    // Gradle gone and unused for months: its downloaded distributions are orphaned.
    file("Users/ana/.gradle/wrapper/dists/gradle-8.5-bin/g.zip", 8000);
    // The workspace points at C:\projects\gone, which is never created under the root, so the scan
    // should report it as an orphaned workspace.
    file("Users/ana/AppData/Roaming/Code/User/workspaceStorage/h1/workspace.json",
         R"({"folder":")" + testing::file_address("C:\\projects\\gone") + "\"}");
    // The scan should offer only 2.0.1, so 2.0.10 must count as newer than 2.0.5. A plain string
    // comparison would put "2.0.10" first.
    for (const char* v : {"2.0.1", "2.0.5", "2.0.10"}) file(std::string(kVersions) + v + "/claude.exe", 3000);
    fs::create_directories(root.path() / "Users/ana/.local/bin");
    // The link target is relative to .local/bin and resolves to share/claude/versions/2.0.5, which
    // marks that build as the one in use.
    fs::create_symlink("../share/claude/versions/2.0.5", root.path() / "Users/ana/.local/bin/claude.exe");
    // The cwd field ties the transcript to the app project. The S folder beside it and
    // file-history/S share its name and are its companions.
    file("Users/ana/.claude/projects/-Users-ana-app/S.jsonl", R"({"cwd":"C:\\Users\\ana\\app"})"
                                                              "\n");
    file("Users/ana/.claude/projects/-Users-ana-app/S/tool-results/r.txt", std::string(5000, 'r'));
    file("Users/ana/.claude/file-history/S/v1", std::string(5000, 'h'));
    // Sixty days puts the transcript in the "1-3 months ago" bucket and makes the Gradle files
    // look unused.
    auto sixty_days_ago = std::chrono::file_clock::now() - std::chrono::hours(24 * 60);
    // The iterator does not yield the .gradle folder itself, so that folder's time is set
    // separately afterwards.
    for (const auto& entry : fs::recursive_directory_iterator(root.path() / "Users/ana/.gradle")) {
      fs::last_write_time(entry.path(), sixty_days_ago);
    }
    // This runs after the loop because writing the files updated the folder's own time.
    fs::last_write_time(root.path() / "Users/ana/.gradle", sixty_days_ago);
    fs::last_write_time(root.path() / "Users/ana/.claude/projects/-Users-ana-app/S.jsonl", sixty_days_ago);

    // PATH holds only this bin folder, so the stub rustup is the only tool the scan can find, and
    // no Gradle is found there.
    fs::create_directories(root.path() / "bin");
    // The stub answers only "rustup default". Any other subcommand prints nothing.
    std::ofstream(root.path() / "bin/rustup")
        << "#!/bin/sh\nif [ \"$1\" = default ]; then echo 'stable-x86_64-pc-windows-msvc (default)'; fi\n";
    // owner_all includes the execute bit, which the shell script needs in order to run.
    fs::permissions(root.path() / "bin/rustup", fs::perms::owner_all);
  }
  // Creates the missing parent folders, then writes the content, replacing any file already at
  // that path.
  void file(const std::string& relative, const std::string& content) {
    fs::create_directories((root.path() / relative).parent_path());
    std::ofstream(root.path() / relative) << content;
  }
  // Fills the file with 'x', so its size on disk equals the byte count.
  void file(const std::string& relative, size_t bytes) { file(relative, std::string(bytes, 'x')); }
  // KELPA_DRIVES maps drive C to the temp root, so C:\Users\ana paths resolve inside it.
  // XDG_DATA_HOME puts the freedesktop Trash at root/data/Trash.
  testing::EnvChanges env() {
    return {{"KELPA_DRIVES", "C=" + root.str()},
            {"USERPROFILE", "C:\\Users\\ana"},
            {"HOME", root.str() + "/Users/ana"},
            {"XDG_DATA_HOME", root.str() + "/data"},
            {"PATH", root.str() + "/bin"}};
  }
  // Finds the reply carrying this id and checks that it succeeded. If no reply has the id, it
  // records a failure and returns a static empty Json, so the returned reference stays valid.
  static const Json& value(const std::vector<Json>& lines, int id) {
    for (const auto& l : lines) {
      if (l.contains("id") && l["id"] == id) {
        EXPECT_TRUE(l["ok"].get<bool>()) << l.dump();
        return l["value"];
      }
    }
    static const Json none;
    ADD_FAILURE() << "no answer " << id;
    return none;
  }
  // Collects the categoryName of each item, keeping the order in which the scan reported them.
  static std::vector<std::string> names(const Json& category) {
    std::vector<std::string> out;
    for (const auto& item : category["items"]) out.push_back(item["categoryName"].get<std::string>());
    return out;
  }

  static constexpr const char* kVersions = "Users/ana/.local/share/claude/versions/";
  TempDir root;
};

// A scan and a clean run as two separate kelpa-invoke runs. The clean is given only the path that
// the scan reported.
TEST_F(InvokeLeftovers, AScanFindsThemAndACleanTrashesATranscriptWithItsCompanions) {
  Json scan = {{"id", 1},
               {"cmd", "start_scan"},
               {"args", {{"skipNodeModules", false}, {"scanSnapshots", false}, {"keepPaths", Json::array()}}}};
  auto lines = invoke_all({scan}, env());
  const Json& results = value(lines, 1);
  // Only beta is listed, because the stub marks stable as the default.
  EXPECT_EQ(names(results["staleToolchains"]), std::vector<std::string>{"Rust toolchain: beta-x86_64-pc-windows-msvc"});
  EXPECT_EQ(results["staleToolchains"]["items"][0]["reclaim"], "costly");
  auto orphaned = names(results["orphanedCaches"]);
  ASSERT_EQ(orphaned.size(), 2u) << results["orphanedCaches"].dump();
  EXPECT_EQ(orphaned[0], "Orphaned Gradle Cache");
  // Sub-item names are paths relative to the home, written with backslashes.
  EXPECT_EQ(results["orphanedCaches"]["items"][0]["subItems"][0]["name"], ".gradle\\wrapper\\dists");
  EXPECT_EQ(results["orphanedCaches"]["items"][0]["subItems"][0]["confidence"], "confirmed");
  EXPECT_EQ(orphaned[1], "Orphaned Code Workspaces");

  // The AI app category may hold other items, so this one is found by its name rather than by its
  // position.
  const Json* old_builds = nullptr;
  for (const auto& item : results["aiAppJunk"]["items"]) {
    if (item["categoryName"] == "Old Claude Code Versions") old_builds = &item;
  }
  ASSERT_NE(old_builds, nullptr);
  ASSERT_EQ((*old_builds)["subItems"].size(), 1u);
  // 2.0.5 is kept because of the link, and 2.0.10 is kept as the newest, which leaves only 2.0.1.
  EXPECT_EQ((*old_builds)["subItems"][0]["name"], "2.0.1");

  const std::string transcript = "C:\\Users\\ana\\.claude\\projects\\-Users-ana-app\\S.jsonl";
  ASSERT_EQ(names(results["agentSessions"]), std::vector<std::string>{"Sessions from 1-3 months ago (1 session)"});
  const Json& row = results["agentSessions"]["items"][0]["subItems"][0];
  EXPECT_EQ(row["path"], transcript);
  EXPECT_EQ(row["confidence"], "Claude Code");
  EXPECT_TRUE(row["name"].get<std::string>().starts_with("app, ")) << row.dump();
  // Companions are counted in the size. The transcript line is about 30 bytes, so only adding both
  // 5000-byte companions gets past 10000.
  EXPECT_GT(row["size"].get<uint64_t>(), 10000u);

  // The file-history companion is on the Keep List, so it must survive the clean while the
  // projects folder companion goes to the Trash.
  Json clean = {{"id", 2},
                {"cmd", "clean_files"},
                {"args",
                 {{"paths", {transcript}},
                  {"trashPaths", {transcript}},
                  {"ignoreSystemWriteFailures", false},
                  {"keepPaths", {"C:\\Users\\ana\\.claude\\file-history\\S"}}}}};
  auto cleaned = invoke_all({clean}, env());
  EXPECT_EQ(value(cleaned, 2)["errors"], Json::array());
  EXPECT_FALSE(fs::exists(root.path() / "Users/ana/.claude/projects/-Users-ana-app/S.jsonl"));
  EXPECT_FALSE(fs::exists(root.path() / "Users/ana/.claude/projects/-Users-ana-app/S"));
  EXPECT_TRUE(fs::exists(root.path() / "Users/ana/.claude/file-history/S/v1"));
  // The Trash lives under XDG_DATA_HOME, which is root/data in this fixture.
  EXPECT_TRUE(fs::exists(root.path() / "data/Trash/files/S.jsonl"));
  EXPECT_TRUE(fs::exists(root.path() / "data/Trash/files/S/tool-results/r.txt"));
}

// A toolchain a project's toolchain file names is pinned, as the manager resolves the channel for
// its host; a toolchain linked to a build of one's own offers the link alone, and its clean leaves
// the build.
TEST_F(InvokeLeftovers, ProjectToolchainFilesPinAndALinkedToolchainOffersOnlyItsLink) {
  // pinned means that a project's toolchain file resolves to this toolchain, so the scan must not
  // list it.
  struct Case {
    const char* project;
    const char* file;
    const char* content;
    const char* toolchain;
    bool pinned;
  };
  // A channel is resolved to a full name by appending the default host. For example, 1.75.0
  // becomes 1.75.0-x86_64-pc-windows-msvc. The game case keeps TOML content in a file without the
  // .toml suffix.
  const Case cases[] = {
      {"engine", "rust-toolchain.toml", "[toolchain]\nchannel = \"1.75.0\"\n", "1.75.0-x86_64-pc-windows-msvc", true},
      {"tool", "rust-toolchain", "nightly-2024-01-01\n", "nightly-2024-01-01-x86_64-pc-windows-msvc", true},
      {"game", "rust-toolchain", "[toolchain]\nchannel = \"1.80.0\"\n", "1.80.0-x86_64-pc-windows-msvc", true},
      // The undated channel is not its dated builds, nor another host's build of it.
      {"web", "rust-toolchain.toml", "[toolchain]\nchannel = \"nightly\"\n",
       "nightly-2024-02-01-x86_64-pc-windows-msvc", false},
      {"cli", "rust-toolchain.toml", "[toolchain]\nchannel = \"1.70.0\"\n", "1.70.0-i686-pc-windows-msvc", false},
  };
  // The host triple from this settings file is what gets appended to each bare channel.
  file("Users/ana/.rustup/settings.toml", "default_host_triple = \"x86_64-pc-windows-msvc\"\n");
  for (const auto& c : cases) {
    const std::string project = std::string("Users/ana/Development/") + c.project + "/";
    // Each project gets a Cargo.toml next to its toolchain file.
    file(project + "Cargo.toml", "[package]\n");
    file(project + c.file, c.content);
    file(std::string("Users/ana/.rustup/toolchains/") + c.toolchain + "/bin/rustc.exe", 3000);
  }
  // This build lies outside .rustup. Only a directory link to it sits among the toolchains.
  file("Users/ana/rustc-dev/build/stage1/lib/librustc_driver.so", 20000);
  fs::create_directory_symlink(root.path() / "Users/ana/rustc-dev/build/stage1",
                               root.path() / "Users/ana/.rustup/toolchains/stage1");

  Json scan = {{"id", 1},
               {"cmd", "start_scan"},
               {"args", {{"skipNodeModules", false}, {"scanSnapshots", false}, {"keepPaths", Json::array()}}}};
  const Json results = value(invoke_all({scan}, env()), 1);
  const auto offered = names(results["staleToolchains"]);
  for (const auto& c : cases) {
    // A toolchain should appear among the offers exactly when it is not pinned.
    bool listed = std::find(offered.begin(), offered.end(), std::string("Rust toolchain: ") + c.toolchain) !=
                  offered.end();
    EXPECT_EQ(listed, !c.pinned) << c.toolchain << " in " << results["staleToolchains"].dump();
  }
  const Json* linked = nullptr;
  for (const auto& item : results["staleToolchains"]["items"]) {
    if (item["categoryName"] == "Rust toolchain: stage1") linked = &item;
  }
  ASSERT_NE(linked, nullptr) << results["staleToolchains"].dump();
  // The link is measured by itself, so its 20000-byte target adds nothing to the item or to its
  // row.
  EXPECT_EQ((*linked)["size"], 0u);
  EXPECT_EQ((*linked)["subItems"][0]["size"], 0u);
  const std::string text = (*linked)["explanation"];
  EXPECT_NE(text.find("the build it points to stays"), std::string::npos) << text;
  EXPECT_EQ(text.find("rustup toolchain install"), std::string::npos) << text;

  // Only the row path that the scan returned is cleaned, the same way the front end would pass it.
  Json clean = {{"id", 2},
                {"cmd", "clean_files"},
                {"args",
                 {{"paths", {(*linked)["subItems"][0]["path"]}},
                  {"ignoreSystemWriteFailures", false},
                  {"keepPaths", Json::array()}}}};
  const Json cleaned = value(invoke_all({clean}, env()), 2);
  EXPECT_EQ(cleaned["errors"], Json::array());
  // No bytes are reclaimed, because only a link is removed.
  EXPECT_EQ(cleaned["reclaimedBytes"], 0u);
  // symlink_status checks the link itself, so the test does not follow it to the build that still
  // exists.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root.path() / "Users/ana/.rustup/toolchains/stage1")));
  EXPECT_EQ(fs::file_size(root.path() / "Users/ana/rustc-dev/build/stage1/lib/librustc_driver.so"), 20000u);
}

}  // namespace
}  // namespace kelpa
#endif
