// Quitting or restarting while a clean runs, through the command surface the window uses: the item
// being removed goes whole, the clean ends there with the rest untouched, and only then does the
// quit or the restart go on; an outside program the item waits for is ended at once.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "clean/clean_fixture.h"
#include "lib/app.h"
#include "lib/app_setup.h"
#include "lib/command_host.h"
#include "lib/wire_format.h"
#include "support/git_repo.h"
#include "support/path_stand_ins.h"
#include "support/stuck_git.h"

namespace kelpa {
namespace {

// Holds the clean at the start of its second item until the quit has begun.
class QuitAtSecondItem final : public EventSink {
 public:
  void emit(std::string_view event, const Json& payload) override {
    if (event != "clean-progress" || payload.value("current", 0) != 2 || reached_) return;
    reached_ = true;
    at_second.set_value();
    app->removals.stopping().wait(false);
  }
  App* app = nullptr;
  std::promise<void> at_second;

 private:
  bool reached_ = false;
};

// Temp\f1 .. Temp\f{count}, each with a file and a file in a sub-folder; their Windows paths.
std::vector<std::string> temp_folders(testing::CleanFixture& f, int count) {
  std::vector<std::string> folders;
  for (int i = 1; i <= count; ++i) {
    const std::string folder = "AppData/Local/Temp/f" + std::to_string(i);
    for (const char* file : {"/a.bin", "/sub/b.bin"}) f.file(folder + file, 3000);
    folders.push_back(f.windows(folder));
  }
  return folders;
}

std::string clean_request(int id, const std::vector<std::string>& paths) {
  return Json{{"id", id},
              {"cmd", "clean_files"},
              {"args", {{"paths", paths}, {"ignoreSystemWriteFailures", false}, {"keepPaths", Json::array()}}}}
      .dump();
}

TEST(FinishRemovals, AQuitLetsTheRunningCleanFinishItsItemAndStopThere) {
  testing::CleanFixture f;
  const std::vector<std::string> folders = temp_folders(f, 4);
  QuitAtSecondItem events;
  App app(f.platform, events);
  events.app = &app;
  CommandHost host;
  std::promise<Json> answered;
  serve_request(app, host, clean_request(1, folders), Numbering::ById,
                [&](std::string answer) { answered.set_value(Json::parse(answer)); });
  ASSERT_EQ(events.at_second.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);

  finish_removals(app);

  for (const char* gone : {"AppData/Local/Temp/f1", "AppData/Local/Temp/f2"}) EXPECT_FALSE(f.exists(gone)) << gone;
  for (const char* kept : {"AppData/Local/Temp/f3/sub/b.bin", "AppData/Local/Temp/f4/a.bin"}) {
    EXPECT_TRUE(f.exists(kept)) << kept;
  }
  host.wait_idle();
  const Json value = answered.get_future().get()["value"];
  EXPECT_EQ(value["untouchedPaths"], Json({folders[2], folders[3]}));
  EXPECT_EQ(value["errors"], Json::array());
  EXPECT_GT(value["reclaimedBytes"].get<uint64_t>(), 0u);
}

// A new start that fails, after noting which of the clean's items were still there when it began.
class FailingRestart final : public DesktopServices {
 public:
  bool open_with_default_handler(const std::string&) override { return false; }
  std::string restart() override {
    for (const char* item : {"AppData/Local/Temp/f2", "AppData/Local/Temp/f3/sub/b.bin"})
      there_at_restart.push_back(fixture->exists(item));
    return "Could not restart: error 2";
  }
  testing::CleanFixture* fixture = nullptr;
  std::vector<bool> there_at_restart;
};

TEST(FinishRemovals, ARestartWaitsLikeAQuitAndOneThatFailsLetsTheNextCleanRun) {
  testing::CleanFixture f;
  const std::vector<std::string> folders = temp_folders(f, 3);
  QuitAtSecondItem events;
  App app(f.platform, events);
  FailingRestart desktop;
  desktop.fixture = &f;
  app.desktop = &desktop;
  events.app = &app;
  CommandHost host;
  std::vector<Json> answers;
  std::mutex answers_mutex;
  auto record = [&](std::string answer) {
    std::lock_guard lock(answers_mutex);
    answers.push_back(Json::parse(answer));
  };
  serve_request(app, host, clean_request(1, folders), Numbering::ById, record);
  ASSERT_EQ(events.at_second.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);

  serve_request(app, host, R"({"id": 2, "cmd": "shell_restart", "args": {}})", Numbering::ById, record);

  EXPECT_EQ(desktop.there_at_restart, (std::vector<bool>{false, true}));
  host.wait_idle();
  serve_request(app, host, clean_request(3, {folders[2]}), Numbering::ById, record);
  host.wait_idle();
  EXPECT_FALSE(f.exists("AppData/Local/Temp/f3"));
  std::lock_guard lock(answers_mutex);
  ASSERT_EQ(answers.size(), 3u);
  std::sort(answers.begin(), answers.end(), [](const Json& a, const Json& b) { return a["id"] < b["id"]; });
  EXPECT_EQ(answers[0]["value"]["untouchedPaths"], Json({folders[2]}));
  EXPECT_EQ(answers[1]["error"], "Could not restart: error 2");
  EXPECT_EQ(answers[2]["value"]["untouchedPaths"], Json::array());
}

// A git whose garbage collection never ends: once it runs, a quit ends it at once and goes on
// within a second, long before the half-hour git is otherwise given; the refs deleted before it
// are gone, and the clean answers that git will reclaim the space later.
TEST(FinishRemovals, AQuitEndsOnlyAStuckGitGcAfterTheRefsAreRemoved) {
  testing::CleanFixture f;
  const std::filesystem::path repo = f.host("Users/ana/repo");
  testing::backup_refs_repo(repo);
  testing::StuckGit git(f.root.path() / "gc-started");
  ASSERT_TRUE(git.ready());
  testing::PathStandIns tools;
  tools.add("git", git.script());
  App app(f.platform, f.sink);
  CommandHost host;
  std::promise<Json> answered;
  const std::string item = "gitrefs://" + f.windows("repo");
  serve_request(app, host, clean_request(1, {item}), Numbering::ById,
                [&](std::string answer) { answered.set_value(Json::parse(answer)); });
  const pid_t gc = git.wait_started();
  ASSERT_NE(gc, 0) << "git gc never started";

  const auto quit_at = std::chrono::steady_clock::now();
  finish_removals(app);
  EXPECT_LT(std::chrono::steady_clock::now() - quit_at, std::chrono::seconds(1));

  host.wait_idle();
  const Json errors = answered.get_future().get()["value"]["errors"];
  ASSERT_EQ(errors.size(), 1u) << errors.dump();
  EXPECT_EQ(errors[0]["path"], item);
  EXPECT_EQ(errors[0]["error"],
            "Its leftover refs were removed, but Kelpa was closing, so git's clean-up after them was stopped. git "
            "will reclaim the space itself later.");
  EXPECT_EQ(testing::git(repo, {"for-each-ref", "--format=%(refname)", "refs/original"}), "");
  EXPECT_TRUE(testing::StuckGit::gone(gc)) << "git gc still runs";
}

}  // namespace
}  // namespace kelpa
#endif
