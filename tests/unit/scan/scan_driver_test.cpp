#include "scan/scan_driver.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/fakes.h"

namespace kelpa {
namespace {

using testing::ManualClock;
using testing::MapEnvironment;
using testing::NoFiles;
using testing::RecordingSink;

// Sets the cancel flag when a given status text is announced, as a cancel_scan would mid-scan.
class CancelAt final : public EventSink {
 public:
  CancelAt(std::string status, std::atomic<bool>*& flag) : status_(std::move(status)), flag_(flag) {}
  void emit(std::string_view event, const Json& payload) override {
    if (event == "scan-status") statuses.push_back(payload.get<std::string>());
    if (event == "scan-status" && payload == status_) flag_->store(true);
  }
  std::vector<std::string> statuses;

 private:
  std::string status_;
  std::atomic<bool>*& flag_;
};

struct Fixture {
  MapEnvironment env{{"USERPROFILE", "C:\\Users\\me"}};
  NoFiles fs;
  ManualClock clock;
  platform::Platform platform{env, fs, clock};
};

TEST(ScanDriver, ACancelMidScanStillRunsEveryStepThenAnswersCancelled) {
  Fixture f;
  std::atomic<bool>* flag = nullptr;
  CancelAt sink("Scanning Developer Junk...", flag);
  App app(f.platform, sink);
  flag = &app.scan_control.cancel;
  app.prescan = std::make_unique<PrescanState>();

  auto result = start_scan(app, {});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "cancelled");
  EXPECT_EQ(sink.statuses.size(), 23u);
  EXPECT_FALSE(app.prescan->paused.load());
}

TEST(ScanDriver, NoHomeLeavesTheCancelFlagAndClearsPaused) {
  Fixture f;
  f.env.unset("USERPROFILE");
  RecordingSink sink;
  App app(f.platform, sink);
  app.prescan = std::make_unique<PrescanState>();
  app.scan_control.cancel.store(true);

  auto result = start_scan(app, {});
  EXPECT_EQ(result.error(), "Could not find USERPROFILE directory");
  EXPECT_TRUE(app.scan_control.cancel.load());
  EXPECT_FALSE(app.prescan->paused.load());
  EXPECT_TRUE(sink.events.empty());
}

TEST(ScanDriver, AnEarlierCancelIsClearedByANewScan) {
  Fixture f;
  RecordingSink sink;
  App app(f.platform, sink);
  app.scan_control.cancel.store(true);
  auto result = start_scan(app, {false, true, {}});
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(sink.payloads("scan-status").size(), 24u);
}

}  // namespace
}  // namespace kelpa
