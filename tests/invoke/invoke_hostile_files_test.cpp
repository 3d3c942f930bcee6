// Files Kelpa reads whole, replaced by what a file should not be: a pipe nobody writes, a link to a
// device that never ends, a sparse file of gigabytes, a folder. Through the real kelpa-invoke, the
// settings read at start-up and the other tools' files a scan reads each stand in one place; every
// command still answers, the scan finishes, and each odd entry stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/fakes.h"
#include "support/file_times.h"
#include "support/invoke_process.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kelpa {
namespace {

#ifndef _WIN32
namespace fs = std::filesystem;
using testing::answer;

enum class Kind { Pipe, DeviceLink, Huge, Folder };

// Every file a start-up or a scan reads whole, below the test's root.
const std::vector<std::string> kSettingsFiles = {
    "xdg/com.kelpa.app/monitor_config.json", "xdg/com.kelpa.app/prescan_cache.json",
    "xdg/com.kelpa.app/prescan_config.json", "xdg/com.kelpa.app/scan_volumes.json",
    "xdg/com.kelpa.app/registry.json",
};
const std::string kClaudeTranscript = "Users/ana/.claude/projects/-app/S.jsonl";
const std::string kCodexTranscript = "Users/ana/.codex/sessions/2024/05/17/rollout.jsonl";
const std::vector<std::string> kToolFiles = {
    "Users/ana/Development/p/.git/packed-refs",
    "Users/ana/Development/p/.cargo/config.toml",
    "Users/ana/.cargo/config",
    // The marks that tell a Rust project's "target" folder as cargo's own output.
    "Users/ana/Development/p/target/CACHEDIR.TAG",
    "Users/ana/Development/p/target/.rustc_info.json",
    "Users/ana/AppData/Roaming/Code/User/workspaceStorage/h1/workspace.json",
    "Users/ana/.ollama/models/manifests/registry.ollama.ai/library/m/latest",
    kClaudeTranscript,
    kCodexTranscript,
};

// What a file holds at its start when it is a huge one: text its reader would act on if it read it.
std::string head_of(const std::string& relative) {
  if (relative == kClaudeTranscript)
    return R"({"type":"user","cwd":"C:\\Users\\ana\\code\\shop"})"
           "\n";
  if (relative == kCodexTranscript)
    return R"({"payload":{"cwd":"D:/work/tool"}})"
           "\n";
  if (relative.ends_with("packed-refs")) return std::string(40, 'a') + " refs/original/refs/heads/main\n";
  if (relative.ends_with("config.toml") || relative.ends_with("config")) return "[build]\ntarget-dir = \"t\"\n";
  if (relative.ends_with("CACHEDIR.TAG")) return "Signature: 8a477f597d28d172789f06886806bc55\n# cargo\n";
  if (relative.ends_with(".rustc_info.json")) return R"({"rustc_fingerprint":1})";
  if (relative.ends_with("monitor_config.json")) return R"({"keepPaths": ["C:\\Users\\ana\\keep"]})";
  return "{";
}

fs::file_type type_of(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type();
}

class HostileHome {
 public:
  explicit HostileHome(Kind kind) {
    fs::create_directories(root.path() / "Users/ana/Development/p/.git/refs");
    write("Users/ana/Development/p/.git/HEAD", "ref: refs/heads/main\n");
    write("Users/ana/Development/p/Cargo.toml", "[package]\nname = \"p\"\n");
    write("Users/ana/AppData/Roaming/Code/User/workspaceStorage/h1/state.vscdb", "");
    for (const auto& relative : kSettingsFiles) place(relative, kind);
    for (const auto& relative : kToolFiles) place(relative, kind);
    // Transcripts count only once a month old; a link's own time cannot be set, and a linked one is
    // passed over anyway.
    if (kind != Kind::DeviceLink) {
      auto month_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 40);
      for (const auto& relative : {kClaudeTranscript, kCodexTranscript}) {
        fs::last_write_time(root.path() / relative, month_ago);
      }
    }
  }

  testing::EnvChanges env() const {
    return {{"KELPA_DRIVES", "C=" + root.str()},
            {"USERPROFILE", "C:\\Users\\ana"},
            {"XDG_DATA_HOME", root.str() + "/xdg"},
            {"CARGO_TARGET_DIR", std::nullopt},
            {"OLLAMA_MODELS", std::nullopt}};
  }

  // Each odd entry's type and length, to show that nothing wrote over one.
  std::vector<std::pair<fs::file_type, uintmax_t>> entries() const {
    std::vector<std::pair<fs::file_type, uintmax_t>> out;
    for (const auto& list : {kSettingsFiles, kToolFiles}) {
      for (const auto& relative : list) {
        fs::path path = root.path() / relative;
        // A settings file that could not be read is kept beside itself, untouched, under a name
        // that says so.
        fs::path kept = path;
        kept += ".unreadable";
        if (type_of(path) == fs::file_type::not_found && type_of(kept) != fs::file_type::not_found) path = kept;
        std::error_code ec;
        auto type = type_of(path);
        out.emplace_back(type, type == fs::file_type::regular ? fs::file_size(path, ec) : 0);
      }
    }
    return out;
  }

  testing::TempDir root;

 private:
  void write(const std::string& relative, const std::string& text) {
    fs::path path = root.path() / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  void place(const std::string& relative, Kind kind) {
    fs::path path = root.path() / relative;
    fs::create_directories(path.parent_path());
    switch (kind) {
      case Kind::Pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; break;
      case Kind::DeviceLink: fs::create_symlink("/dev/zero", path); break;
      case Kind::Huge:
        write(relative, head_of(relative));
        fs::resize_file(path, 3ull << 30);  // sparse: it costs no disk
        break;
      case Kind::Folder: fs::create_directories(path); break;
    }
  }
};

std::vector<std::string> session_labels(const Json& scan) {
  std::vector<std::string> labels;
  for (const auto& item : scan["agentSessions"]["items"]) {
    for (const auto& row : item["subItems"]) {
      std::string name = row["name"];
      labels.push_back(name.substr(0, name.find(", ")));
    }
  }
  std::sort(labels.begin(), labels.end());
  return labels;
}

TEST(InvokeHostileFiles, NoFileReadWholeHoldsStartUpOrTheScan) {
  struct Case {
    const char* name;
    Kind kind;
    std::vector<std::string> labels;  // of the agent sessions the scan lists
  };
  const Case cases[] = {
      // A pipe in a transcript's place is listed, labelled as one that says nothing.
      {"pipe", Kind::Pipe, {"Codex session", "app"}},
      {"link to /dev/zero", Kind::DeviceLink, {}},
      // Only the head of a huge transcript is read, and the label comes from it.
      {"3 GiB file", Kind::Huge, {"shop", "tool"}},
      {"folder", Kind::Folder, {}},
  };
  const Json no_args = Json::object();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostileHome home(c.kind);
    if (::testing::Test::HasFatalFailure()) return;
    const auto before = home.entries();

    auto lines = testing::invoke_all(
        {{{"id", 1}, {"cmd", "get_disk_status"}, {"args", no_args}},
         {{"id", 2}, {"cmd", "get_monitor_config"}, {"args", no_args}},
         {{"id", 3}, {"cmd", "get_prescan_status"}, {"args", no_args}},
         {{"id", 4}, {"cmd", "list_volumes"}, {"args", no_args}},
         {{"id", 5},
          {"cmd", "start_scan"},
          {"args", {{"skipNodeModules", false}, {"scanSnapshots", false}, {"keepPaths", Json::array()}}}},
         {{"id", 6}, {"cmd", "get_disk_status"}, {"args", no_args}}},
        home.env());

    for (int id = 1; id <= 6; ++id) {
      const Json* reply = answer(lines, id);
      ASSERT_NE(reply, nullptr) << id;
      EXPECT_EQ((*reply)["ok"], true) << reply->dump();
    }
    // None of the settings could be read: each answers its defaults.
    EXPECT_EQ((*answer(lines, 2))["value"]["keepPaths"], Json::array());
    const Json& scan = (*answer(lines, 5))["value"];
    EXPECT_EQ(session_labels(scan), c.labels);
    EXPECT_EQ(home.entries(), before);
  }
}

// A folder-size cache entry measured "in the future" (forged, or written while the clock ran
// ahead) is stale, however well it reads: the folder is listed as it is. The same entry measured
// now is served, so the cache is the one the listing looks in.
TEST(InvokeHostileFiles, AFolderSizeCacheEntryFromTheFutureIsNeverServed) {
  const uint64_t now = static_cast<uint64_t>(std::time(nullptr));
  struct Case {
    const char* name;
    uint64_t at;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {"measured now", now, {"ghost"}},
      {"measured ten years on", now + 10 * 365 * 86'400ull, {"report.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir root;
    const fs::path docs = root.path() / "Users/ana/Docs";
    fs::create_directories(docs);
    std::ofstream(docs / "report.txt", std::ios::binary) << "report";
    // Changed well before the entry was measured, so only the entry's own time can make it stale.
    ASSERT_TRUE(testing::set_written_at(docs, now - 3600));
    const fs::path data = root.path() / "xdg/com.kelpa.app";
    fs::create_directories(data);
    const Json rows = Json::array({{{"n", "ghost"}, {"s", 931'000'000'000ull}, {"d", true}}});
    const Json entry = {{"sz", 931'000'000'000ull}, {"at", c.at}, {"mt", 0}, {"ch", rows}};
    std::ofstream(data / "prescan_config.json") << R"({"prescanEnabled": true})";
    std::ofstream(data / "prescan_cache.json") << Json{{"dirs", {{"C:\\Users\\ana\\Docs", entry}}}}.dump();

    auto lines = testing::invoke_all(
        {{{"id", 1}, {"cmd", "explore_path"}, {"args", {{"path", "C:\\Users\\ana\\Docs"}}}}},
        {{"KELPA_DRIVES", "C=" + root.str()},
         {"USERPROFILE", "C:\\Users\\ana"},
         {"XDG_DATA_HOME", root.str() + "/xdg"}});

    ASSERT_NE(answer(lines, 1), nullptr);
    std::vector<std::string> names;
    for (const auto& row : (*answer(lines, 1))["value"]["entries"]) names.push_back(row["name"]);
    EXPECT_EQ(names, c.listed) << answer(lines, 1)->dump();
  }
}
#endif

}  // namespace
}  // namespace kelpa
