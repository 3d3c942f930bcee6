// The outside tools as the front end meets them through the real kelpa-invoke: a real Ollama
// stand-in on the loopback interface that a test build may name through KELPA_TEST_OLLAMA_PORT, and
// on POSIX stand-ins of docker.exe and vssadmin at their fixed Windows paths (under Wine the
// machine's own paths, where neither tool exists).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/fakes.h"
#include "support/invoke_process.h"
#include "support/loopback_server.h"

namespace kelpa {
namespace {

using testing::answer;
using testing::LoopbackServer;
using testing::ServerAction;
namespace fs = std::filesystem;

const std::string kBackup = "sha256:" + std::string(64, '2');
const std::string kCurrent = "sha256:" + std::string(64, '1');

class InvokeTools : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef KELPA_TEST_SEAMS
    GTEST_SKIP() << "only a test build lets kelpa-invoke talk to a server of the test's own";
#endif
#ifndef _WIN32
    write("Program Files/Docker/Docker/resources/bin/docker.exe",
          "#!/bin/sh\ncase \"$1 $2\" in\n"
          "  'system df') echo '{\"Type\":\"Build Cache\",\"Reclaimable\":\"2GB (100%)\"}' ;;\n"
          "  'images --filter') echo '{\"Size\":\"300MB\"}' ;;\n"
          "  'builder prune') echo 'Total reclaimed space: 1.5GB' ;;\n"
          "  *) exit 1 ;;\nesac\n");
    write("Windows/System32/vssadmin.exe",
          "#!/bin/sh\ncase \"$1\" in\n"
          "  list) echo 'Contained 1 shadow copies at creation time: 5/1/2026'\n"
          "        echo 'Shadow Copy ID: {22222222-2222-2222-2222-222222222222}' ;;\n"
          "  delete) case \"$3\" in *3333*) exit 1 ;; esac\n"
          "          echo 'Error: Snapshot ID not found.' >&2; exit 1 ;;\nesac\n");
#endif
    write("Users/ana/.ollama/models/blobs/sha256-" + std::string(64, '1'), R"({"layers":[{"digest":"a","size":10}]})");
    write("Users/ana/.ollama/models/blobs/sha256-" + std::string(64, '2'),
          R"({"layers":[{"digest":"b","size":7000}]})");
  }
  void write(const std::string& relative, const std::string& text) {
    auto p = root.path() / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    fs::permissions(p, fs::perms::owner_all);
  }
  testing::EnvChanges env(uint16_t port) {
#ifdef _WIN32
    return {
      {"USERPROFILE", root.str() + "\\Users\\ana"},
#else
    return {{"KELPA_DRIVES", "C=" + root.str()},
            {"USERPROFILE", "C:\\Users\\ana"},
#endif
          {"OLLAMA_MODELS", std::nullopt}, {
        "KELPA_TEST_OLLAMA_PORT", std::to_string(port)
      }
    };
  }
  static ServerAction ollama(const std::string& method, const std::string& path, const std::string& body) {
    if (path == "/api/tags") return ServerAction::reply(200, R"({"models":[{"name":"llama3"}]})");
    if (path == "/api/show") {
      return ServerAction::reply(200, R"({"manifests":[{"runner":"llamacpp","digest":")" + kCurrent +
                                          R"("},{"runner":"ggml","digest":")" + kBackup + R"("}]})");
    }
    if (method == "DELETE" && body.find(kBackup) != std::string::npos) return ServerAction::reply(200, "{}");
    return ServerAction::reply(404, "{\"error\":\"not found\"}\n");
  }
  testing::TempDir root;
};

TEST_F(InvokeTools, AScanFillsDockerOllamaAndSnapshotsAndTheirRemovalsAnswer) {
  LoopbackServer server(ollama);
  auto lines = testing::invoke_all(
      {{{"id", 1},
        {"cmd", "start_scan"},
        {"args", {{"skipNodeModules", false}, {"scanSnapshots", true}, {"keepPaths", Json::array()}}}},
       {{"id", 2}, {"cmd", "delete_snapshots"}, {"args", {{"ids", {"{22222222-2222-2222-2222-222222222222}"}}}}},
       {{"id", 3}, {"cmd", "delete_snapshots"}, {"args", {{"ids", {"{2222}\" /All"}}}}},
       {{"id", 5}, {"cmd", "delete_snapshots"}, {"args", {{"ids", {"{33333333-3333-3333-3333-333333333333}"}}}}}},
      env(server.port()));
  ASSERT_NE(answer(lines, 1), nullptr);
  const Json& scan = (*answer(lines, 1))["value"];
  const Json& ai_apps = scan["aiAppJunk"]["items"];
  ASSERT_FALSE(ai_apps.empty());
  EXPECT_EQ(ai_apps.back()["categoryName"], "Ollama Backup Copies");
  EXPECT_EQ(ai_apps.back()["subItems"][0]["path"], "ollama://backup/" + kBackup);
  EXPECT_EQ(ai_apps.back()["size"], 7000u);
  EXPECT_EQ((*answer(lines, 3))["error"], "Invalid snapshot id: {2222}\" /All");
#ifdef _WIN32
  // Wine ships neither tool: nothing to find, and a deletion that cannot start is its id's failure.
  EXPECT_EQ(scan["dockerData"], Json::parse(R"({"size":0,"items":[]})"));
  EXPECT_EQ(scan["snapshots"]["supported"], false);
  EXPECT_EQ(scan["snapshots"]["requiresAdmin"], true);
  const Json& failed = (*answer(lines, 2))["value"];
  EXPECT_EQ(failed["success"], false);
  ASSERT_EQ(failed["errors"].size(), 1u);
  EXPECT_EQ(failed["errors"][0]["path"], "snapshot://{22222222-2222-2222-2222-222222222222}");
  EXPECT_NE(failed["errors"][0]["error"], "");
#else
  EXPECT_EQ(scan["dockerData"]["size"], 2'300'000'000u);
  ASSERT_EQ(scan["dockerData"]["items"].size(), 2u);
  EXPECT_EQ(scan["dockerData"]["items"][0]["path"], "docker://builder");
  EXPECT_EQ(scan["snapshots"]["supported"], true);
  EXPECT_EQ(scan["snapshots"]["items"][0]["id"], "{22222222-2222-2222-2222-222222222222}");
  EXPECT_EQ(
      (*answer(lines, 2))["value"]["errors"],
      Json::parse(
          R"([{"path":"snapshot://{22222222-2222-2222-2222-222222222222}","error":"Error: Snapshot ID not found."}])"));
  // A failure that prints nothing still says what happened.
  EXPECT_EQ((*answer(lines, 5))["value"]["errors"][0]["error"],
            "vssadmin could not delete this restore point (exit code 1).");
#endif

  lines = testing::invoke_all({{{"id", 4},
                                {"cmd", "clean_files"},
                                {"args",
                                 {{"paths",
                                   {"docker://builder", "ollama://backup/" + kBackup, "ollama://backup/" + kCurrent,
                                    "ollama://backup/../../x"}},
                                  {"ignoreSystemWriteFailures", true},
                                  {"keepPaths", Json::array()}}}}},
                              env(server.port()));
  ASSERT_NE(answer(lines, 4), nullptr);
  const Json& clean = (*answer(lines, 4))["value"];
  Json errors = Json::parse(R"([
    {"path":"ollama://backup/)" +
                            kCurrent +
                            R"(","error":"Ollama refused to remove the backup (404): {\"error\":\"not found\"}"},
    {"path":"ollama://backup/../../x","error":"Unrecognised Ollama backup copy."}])");
  // The server confirmed the backup copy's removal: what only it held is freed.
#ifdef _WIN32
  EXPECT_EQ(clean["reclaimedBytes"], 7000u);
  errors.insert(errors.begin(), Json::object({{"path", "docker://builder"},
                                              { "error",
                                                "Docker didn't respond. Start Docker Desktop, then clean again." }}));
#else
  EXPECT_EQ(clean["reclaimedBytes"], 1'500'007'000u);
#endif
  EXPECT_EQ(clean["errors"], errors);
}

#ifndef _WIN32
const Json* item_named(const Json& category, std::string_view name) {
  for (const auto& item : category["items"]) {
    if (item["categoryName"] == name) return &item;
  }
  return nullptr;
}

// A home where Ollama and Gradle are gone and unused for months: the model store is offered by
// "Ollama Models" alone, Gradle's caches by "Gradle Caches" and its downloaded distributions by
// "Orphaned Gradle Cache", so no folder is offered twice and Gradle's settings by none. A clean
// handed one row's paths twice, as a page that folded nothing would send them, removes and counts
// each folder once, and books what the backup copy the server confirms removing held.
TEST_F(InvokeTools, AFolderIsOfferedOnceAndCountedOnceWhenSentTwice) {
  write("Users/ana/.gradle/caches/modules-2/a.jar", std::string(8000, 'j'));
  write("Users/ana/.gradle/wrapper/dists/b.zip", std::string(2000, 'w'));
  write("Users/ana/.gradle/gradle.properties", "signing.password=secret\n");
  const auto months_ago = std::chrono::file_clock::now() - std::chrono::hours(24 * 90);
  for (const auto& entry : fs::recursive_directory_iterator(root.path() / "Users/ana/.gradle")) {
    fs::last_write_time(entry.path(), months_ago);
  }
  fs::last_write_time(root.path() / "Users/ana/.gradle", months_ago);
  fs::create_directories(root.path() / "bin");
  LoopbackServer server(ollama);
  auto changes = env(server.port());
  changes["PATH"] = (root.path() / "bin").string();
  auto lines = testing::invoke_all({{ {"id", 1},
                                      {"cmd", "start_scan"},
                                      { "args",
                                        { {"skipNodeModules", false},
                                          {"scanSnapshots", false},
                                          { "keepPaths",
                                            Json::array() } } } }},
                                   changes);
  ASSERT_NE(answer(lines, 1), nullptr);
  const Json& scan = (*answer(lines, 1))["value"];
  const Json* store = item_named(scan["aiJunk"], "Ollama Models");
  const Json* caches = item_named(scan["developerJunk"], "Gradle Caches");
  const Json* orphaned_gradle = item_named(scan["orphanedCaches"], "Orphaned Gradle Cache");
  ASSERT_TRUE(store && caches && orphaned_gradle) << scan.dump();
  EXPECT_EQ(item_named(scan["orphanedCaches"], "Orphaned Ollama Models"), nullptr);
  EXPECT_EQ((*store)["reclaim"], "costly");
  EXPECT_EQ((*orphaned_gradle)["reclaim"], "free");
  ASSERT_EQ((*orphaned_gradle)["subItems"].size(), 1u);
  EXPECT_EQ((*orphaned_gradle)["subItems"][0]["name"], ".gradle\\wrapper\\dists");

  // Every row's paths, the store's twice, the backup copy first.
  std::vector<std::string> paths = {"ollama://backup/" + kBackup};
  for (const Json* row : {store, store, caches, orphaned_gradle}) {
    for (const auto& sub : (*row)["subItems"]) paths.push_back(sub["path"]);
  }
  Json request = {{"id", 2},
                  {"cmd", "clean_files"},
                  { "args",
                    { {"paths", paths},
                      {"ignoreSystemWriteFailures", true},
                      { "keepPaths",
                        Json::array() } } }};
  auto cleaned = testing::invoke_all({request}, changes);
  ASSERT_NE(answer(cleaned, 2), nullptr);
  const Json& clean = (*answer(cleaned, 2))["value"];
  EXPECT_EQ(clean["errors"], Json::array());
  EXPECT_EQ(clean["reclaimedBytes"].get<uint64_t>(), 7000 + (*store)["size"].get<uint64_t>() +
                                                         (*caches)["size"].get<uint64_t>() +
                                                         (*orphaned_gradle)["size"].get<uint64_t>());
  // The location rows offer what their folders hold, the orphaned row its folder.
  EXPECT_FALSE(fs::exists(root.path() / "Users/ana/.ollama/models/blobs"));
  EXPECT_FALSE(fs::exists(root.path() / "Users/ana/.gradle/caches/modules-2"));
  EXPECT_FALSE(fs::exists(root.path() / "Users/ana/.gradle/wrapper/dists"));
  EXPECT_TRUE(fs::exists(root.path() / "Users/ana/.gradle/gradle.properties"));
}
#endif

}  // namespace
}  // namespace kelpa
