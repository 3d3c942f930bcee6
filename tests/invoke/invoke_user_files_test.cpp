// The user's own files as the front end sees them, through the real kelpa-invoke over a fixture
// home: stale downloads, large and old files and duplicates in the scan, and a model store
// repaired after the clean removes one of its blobs.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "support/big_files.h"
#include "support/fakes.h"
#include "support/fixture_home.h"
#include "support/invoke_process.h"

namespace kelpa {
namespace {

namespace fs = std::filesystem;
using testing::allocated_file;
using testing::set_file_times;

// Seconds in a day; kMiB is 1,048,576 bytes, so 100 * kMiB is the 104857600 the large-file check
// expects.
constexpr uint64_t kDay = 86'400;
constexpr uint64_t kMiB = 1 << 20;

// host() gives the path the test writes to on this machine; win() gives the form the tool reports
// in its replies.
class InvokeUserFiles : public ::testing::Test {
 protected:
  fs::path host(const std::string& relative) const { return fixture.host("Users/ana/" + relative); }
  std::string home() const { return fixture.home; }
  std::string win(const std::string& relative) const { return fixture.win("Users/ana/" + relative); }
  // Makes a fully allocated file and sets both its access and write times to `age` seconds before
  // `now`.
  void aged(const std::string& relative, uint64_t length, uint64_t age) {
    allocated_file(host(relative), length);
    set_file_times(host(relative), now - age, now - age);
  }
  testing::EnvChanges env() const {
    return {{"KELPA_DRIVES", "C=" + fixture.root.str()},
            {"USERPROFILE", home()},
            {"XDG_DATA_HOME", fixture.root.str() + "/xdg"},
            {"OneDrive", std::nullopt}};
  }
  // Sends one request as id 1. A missing or failed answer is recorded as a non-fatal failure and
  // returns a null Json, so the test's later checks still run.
  Json call(const std::string& cmd, const Json& args) {
    auto lines = testing::invoke_all({{{"id", 1}, {"cmd", cmd}, {"args", args}}}, env());
    const Json* reply = testing::answer(lines, 1);
    EXPECT_TRUE(reply && (*reply)["ok"].get<bool>()) << (reply ? reply->dump() : "no answer");
    return reply ? (*reply)["value"] : Json();
  }

  testing::FixtureHome fixture;
  // Captured once per test; a file aged 0 carries this exact time, which the largeFiles check
  // compares against.
  const uint64_t now = static_cast<uint64_t>(std::time(nullptr));
};

TEST_F(InvokeUserFiles, AScanFillsDownloadsLargeOldAndDuplicateFiles) {
  // 400 days old, so it lands in the "1-2 years" Downloads bucket.
  aged("Downloads/invoice.pdf", 1000, 400 * kDay);
  // Large but dated now, so it appears under largeFiles and not under oldFiles.
  aged("Documents/video.mkv", 100 * kMiB, 0);
  // 50 MiB and a year old, so only oldFiles lists it.
  aged("Desktop/archive.zip", 50 * kMiB, 365 * kDay);
  // Two files of equal length, both marked "report" at offset 0, have identical content and so
  // form a duplicate group. They are not aged, so Downloads clutter stays at invoice.pdf's 1000
  // bytes.
  allocated_file(host("Downloads/report.pdf"), 10 * kMiB, {{0, "report"}});
  allocated_file(host("Desktop/old/report.pdf"), 10 * kMiB, {{0, "report"}});
  Json results = call("start_scan",
                      {{"skipNodeModules", false}, {"scanSnapshots", false}, {"keepPaths", Json::array()}});

  const Json& downloads = results["downloadsClutter"];
  EXPECT_EQ(downloads["size"], 1000);
  ASSERT_EQ(downloads["items"].size(), 1u) << downloads.dump();
  EXPECT_EQ(downloads["items"][0]["categoryName"], "Downloads not touched in 1-2 years (1 file)");
  EXPECT_EQ(downloads["items"][0]["path"], win("Downloads"));
  EXPECT_EQ(downloads["items"][0]["reclaim"], "judgment");
  EXPECT_EQ(downloads["items"][0]["subItems"],
            Json::parse(R"([{"name":"invoice.pdf","path":)" + Json(win("Downloads/invoice.pdf")).dump() +
                        R"(,"size":1000,"type":"file"}])"));

  EXPECT_EQ(results["largeFiles"],
            Json::parse(R"({"size":104857600,"items":[{"name":"video.mkv","path":)" +
                        Json(win("Documents/video.mkv")).dump() + R"(,"size":104857600,"type":"file","atime":)" +
                        std::to_string(now) + R"(,"mtime":)" + std::to_string(now) + "}]}"));
  ASSERT_EQ(results["oldFiles"]["items"].size(), 1u) << results["oldFiles"].dump();
  EXPECT_EQ(results["oldFiles"]["items"][0]["path"], win("Desktop/archive.zip"));
  EXPECT_EQ(results["oldFiles"]["size"], 50 * kMiB);

  const Json& duplicates = results["duplicates"];
  ASSERT_EQ(duplicates["items"].size(), 1u) << duplicates.dump();
  const Json& group = duplicates["items"][0];
  EXPECT_EQ(group["categoryName"], "report.pdf \u2014 2 copies");
  // The group's size is one copy's 10 MiB, not both copies' 20 MiB.
  EXPECT_EQ(group["size"], 10 * kMiB);
  EXPECT_EQ(group["path"], win("Desktop/old/report.pdf"));
  // The Desktop copy comes first, named relative to Desktop.
  EXPECT_EQ(group["subItems"][0]["name"], "old\\report.pdf");
  EXPECT_EQ(group["subItems"][0]["confidence"], "Desktop");
  EXPECT_EQ(group["subItems"][1]["path"], win("Downloads/report.pdf"));
  EXPECT_EQ(duplicates["size"], 10 * kMiB);
}

// Only the llama3.2 manifest names the blob, as its config digest; acme/tiny/q4 lists no layers
// and must survive the trash.
TEST_F(InvokeUserFiles, TrashingAnOllamaBlobTrashesTheModelsThatUseIt) {
  const std::string digits(64, '7');
  const std::string store = ".ollama/models/";
  allocated_file(host(store + "blobs/sha256-" + digits), 4096);
  const std::string uses = R"({"config":{"digest":"sha256:)" + digits + R"("},"layers":[]})";
  for (const char* model : {"library/llama3.2/latest", "acme/tiny/q4"}) {
    fs::create_directories(host(store + "manifests/registry.ollama.ai/" + model).parent_path());
    std::ofstream(host(store + "manifests/registry.ollama.ai/" + model))
        << (std::string(model) == "acme/tiny/q4" ? R"({"layers":[]})" : uses);
  }
  const std::string blob = win(store + "blobs/sha256-" + digits);
  Json clean = call(
      "clean_files",
      {{"paths", {blob}}, {"trashPaths", {blob}}, {"ignoreSystemWriteFailures", false}, {"keepPaths", Json::array()}});
  EXPECT_EQ(clean["errors"], Json::array());
  EXPECT_EQ(clean["trashedBytes"], 4096);
  EXPECT_FALSE(fs::exists(host(store + "blobs/sha256-" + digits)));
  EXPECT_FALSE(fs::exists(host(store + "manifests/registry.ollama.ai/library/llama3.2/latest")));
  EXPECT_TRUE(fs::exists(host(store + "manifests/registry.ollama.ai/acme/tiny/q4")));
}

#ifndef _WIN32
// Two blobs each have a snapshot symlink. Only the link resolving to the removed blob may go, and
// reclaimedBytes counts just that blob's 4096 bytes. The test runs only off Windows, where it
// creates symlinks.
TEST_F(InvokeUserFiles, RemovingAHuggingFaceBlobRemovesTheLinksThatNamedIt) {
  const std::string repo = ".cache/huggingface/hub/models--acme--tiny-llm/";
  const std::string digits(64, 'a');
  allocated_file(host(repo + "blobs/" + digits), 4096);
  allocated_file(host(repo + "blobs/" + std::string(64, 'b')), 4096);
  fs::create_directories(host(repo + "snapshots/main"));
  fs::create_symlink("../../blobs/" + digits, host(repo + "snapshots/main/model.safetensors"));
  fs::create_symlink("../../blobs/" + std::string(64, 'b'), host(repo + "snapshots/main/config.json"));
  Json clean = call(
      "clean_files",
      {{"paths", {win(repo + "blobs/" + digits)}}, {"ignoreSystemWriteFailures", false}, {"keepPaths", Json::array()}});
  EXPECT_EQ(clean["reclaimedBytes"], 4096);
  EXPECT_FALSE(fs::is_symlink(host(repo + "snapshots/main/model.safetensors")));
  EXPECT_TRUE(fs::is_symlink(host(repo + "snapshots/main/config.json")));
}
#endif

}  // namespace
}  // namespace kelpa
