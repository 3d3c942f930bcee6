// Quitting while a clean runs, through the command surface the window uses: the item being removed
// goes whole, the clean ends there with the rest untouched, and only then does the quit go on.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "clean/clean_fixture.h"
#include "lib/app.h"
#include "lib/app_setup.h"
#include "lib/command_host.h"
#include "lib/wire_format.h"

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

TEST(FinishRemovals, AQuitLetsTheRunningCleanFinishItsItemAndStopThere) {
  testing::CleanFixture f;
  std::vector<std::string> folders;
  for (int i = 1; i <= 4; ++i) {
    const std::string folder = "AppData/Local/Temp/f" + std::to_string(i);
    for (const char* file : {"/a.bin", "/sub/b.bin"}) f.file(folder + file, 3000);
    folders.push_back(f.windows(folder));
  }
  QuitAtSecondItem events;
  App app(f.platform, events);
  events.app = &app;
  CommandHost host;
  std::promise<Json> answered;
  Json request = {{"id", 1},
                  {"cmd", "clean_files"},
                  {"args", {{"paths", folders}, {"ignoreSystemWriteFailures", false}, {"keepPaths", Json::array()}}}};
  serve_request(app, host, request.dump(), Numbering::ById,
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

}  // namespace
}  // namespace kelpa
#endif
