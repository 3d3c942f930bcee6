#include "scan/scan_driver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "scanners/scan_steps.h"
#include "support/fakes.h"
#include "support/fixture_home.h"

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
  ScanControl control;
  flag = &control.cancel;

  auto result = start_scan(f.platform, sink, control, {}, kScanSteps);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text, "cancelled");
  EXPECT_EQ(sink.statuses.size(), 23u);
}

TEST(ScanDriver, NoHomeLeavesTheCancelFlag) {
  Fixture f;
  f.env.unset("USERPROFILE");
  RecordingSink sink;
  ScanControl control;
  control.cancel.store(true);

  auto result = start_scan(f.platform, sink, control, {}, kScanSteps);
  EXPECT_EQ(result.error().text, "Could not find USERPROFILE directory");
  EXPECT_TRUE(control.cancel.load());
  EXPECT_TRUE(sink.events.empty());
}

TEST(ScanDriver, AnEarlierCancelIsClearedByANewScan) {
  Fixture f;
  RecordingSink sink;
  ScanControl control;
  control.cancel.store(true);
  auto result = start_scan(f.platform, sink, control, {false, true, {}}, kScanSteps);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(sink.payloads("scan-status").size(), 24u);
}

// The clock stands still, so the throttle holds back every report of the walks: only the step's
// closing figure reaches the view, and it is the bytes the step measured.
TEST(ScanDriver, EachStepEndsWithItsTrueByteTotal) {
  testing::FixtureHome f;
  f.env.set("WINDIR", f.win("Windows"));
  f.file("Users/ana/AppData/Local/Temp/setup.log", 5000);
  f.file("Users/ana/AppData/Local/Temp/cache/objects.bin", 70000);
  ScanControl control;

  auto result = start_scan(f.platform, f.sink, control, {}, kScanSteps);

  ASSERT_TRUE(result.ok());
  uint64_t measured = result.value().system_junk.size;
  ASSERT_GT(measured, 0u);
  std::vector<std::string> order;
  for (const auto& [event, text] : f.sink.events) {
    Json payload = Json::parse(text);
    if (event == "scan-status") order.push_back(payload.get<std::string>());
    if (event == "scan-progress") order.push_back(std::to_string(payload["bytesScanned"].get<uint64_t>()));
  }
  ASSERT_GE(order.size(), 3u);
  EXPECT_EQ(order[0], "Scanning System Junk...");
  EXPECT_EQ(order[1], std::to_string(measured));
  EXPECT_EQ(order[2], "Scanning the Recycle Bin...");
  EXPECT_EQ(std::count(order.begin(), order.end(), std::to_string(measured)), 1);
}

}  // namespace
}  // namespace kelpa
