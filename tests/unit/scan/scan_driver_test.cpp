#include "scan/scan_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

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

// Cancels when a given status text is announced, as a cancel_scan would mid-scan.
class CancelAt final : public EventSink {
 public:
  CancelAt(std::string status, ScanControl& control) : status_(std::move(status)), control_(control) {}
  void emit(std::string_view event, const Json& payload) override {
    if (event == "scan-status") statuses.push_back(payload.get<std::string>());
    if (event == "scan-status" && payload == status_) control_.cancel();
  }
  std::vector<std::string> statuses;

 private:
  std::string status_;
  ScanControl& control_;
};

struct Fixture {
  MapEnvironment env{{"USERPROFILE", "C:\\Users\\me"}};
  NoFiles fs;
  ManualClock clock;
  platform::Platform platform{env, fs, clock};
};

TEST(ScanDriver, ACancelMidScanStillRunsEveryStepThenAnswersCancelled) {
  Fixture f;
  ScanControl control;
  CancelAt sink("Scanning Developer Junk...", control);

  auto result = start_scan(f.platform, sink, control, {}, kScanSteps, prepare_scan);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text, "cancelled");
  EXPECT_EQ(sink.statuses.size(), 23u);
}

TEST(ScanDriver, NoHomeSendsNothing) {
  Fixture f;
  f.env.unset("USERPROFILE");
  RecordingSink sink;
  ScanControl control;

  auto result = start_scan(f.platform, sink, control, {}, kScanSteps, prepare_scan);
  EXPECT_EQ(result.error().text, "Could not find USERPROFILE directory");
  EXPECT_TRUE(sink.events.empty());
}

TEST(ScanDriver, AnEarlierCancelDoesNotReachANewScan) {
  Fixture f;
  RecordingSink sink;
  ScanControl control;
  control.cancel();
  auto result = start_scan(f.platform, sink, control, {false, true, {}}, kScanSteps, prepare_scan);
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
  f.settle();
  ScanControl control;

  auto result = start_scan(f.platform, f.sink, control, {}, kScanSteps, prepare_scan);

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

// The first step waits for the second to finish (bounded), so the two truly overlap; what the view
// hears is still the first step's status and figures, then the second's, its total counting on from
// the first's.
std::atomic<bool> second_done{false};

void slow_first(ScanState& s) {
  for (int i = 0; i < 500 && !second_done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  report_scan_progress(s.progress, "C:\\Users\\me\\a", 100);
  s.results.system_junk.size = 100;
}

void quick_second(ScanState& s) {
  report_scan_progress(s.progress, "C:\\Users\\me\\b", 30);
  s.results.trash.size = 30;
  second_done = true;
}

TEST(ScanDriver, OverlappingStepsAreHeardInTableOrder) {
  Fixture f;
  RecordingSink sink;
  ScanControl control;
  const ScanStep steps[] = {{"first", slow_first}, {"second", quick_second}, {"third", nullptr}};

  auto result = start_scan(f.platform, sink, control, {}, steps, nullptr);

  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(second_done.load()) << "the second step ran while the first waited";
  EXPECT_EQ(result.value().system_junk.size, 100u);
  EXPECT_EQ(result.value().trash.size, 30u);
  std::vector<std::string> heard;
  for (const auto& [event, text] : sink.events) {
    Json payload = Json::parse(text);
    heard.push_back(event == "scan-status" ? payload.get<std::string>()
                                           : std::to_string(payload["bytesScanned"].get<uint64_t>()));
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "100", "second", "130", "third"}));
}

// The project search runs beside the steps, so what it reports would land under whatever step the
// view shows, with a total of its own: the view hears only the steps' own progress, in order.
ManualClock* search_clock = nullptr;

void search_beside(ScanFacts& facts) {
  search_clock->mono += 1'000'000'000;  // well past the throttle: the report is sent, if anywhere
  report_scan_progress(facts.quiet, "C:\\Users\\me\\Documents\\d6\\e28", 0);
}

TEST(ScanDriver, WorkSettledBeforeTheStepsIsNotHeardUnderThem) {
  Fixture f;
  search_clock = &f.clock;
  RecordingSink sink;
  ScanControl control;
  const ScanStep steps[] = {{"first", quick_second}};

  auto result = start_scan(f.platform, sink, control, {}, steps, search_beside);

  ASSERT_TRUE(result.ok());
  std::vector<std::string> heard;
  for (const auto& [event, text] : sink.events) {
    Json payload = Json::parse(text);
    heard.push_back(event == "scan-status" ? payload.get<std::string>()
                                           : std::to_string(payload["bytesScanned"].get<uint64_t>()));
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "30"}));
}

// A folder the system refuses to list: what it holds is missing from the figures.
class RefusedFolder final : public testing::ForwardingFileSystem {
 public:
  RefusedFolder(const platform::FileSystem& real, std::string refused)
      : ForwardingFileSystem(real), refused_(std::move(refused)) {}
  std::optional<platform::IoError> list_dir(std::string_view p,
                                            const std::function<void(const platform::DirEntry&)>& v) const override {
    if (p == refused_) return platform::IoError{5, platform::IoErrorKind::PermissionDenied, "Access is denied."};
    return real_.list_dir(p, v);
  }

 private:
  std::string refused_;
};

TEST(ScanDriver, AFolderTheScanWasRefusedIsSaidWhileMissingOnesAreNot) {
  testing::FixtureHome f;
  f.env.set("WINDIR", f.win("Windows"));
  f.file("Users/ana/Documents/Private/diary.docx", 5000);
  f.file("Users/ana/Documents/notes.txt", 500);
  for (const char* refused : {"Users/ana/Documents/Private", "Users/ana/Documents/Absent"}) {
    RefusedFolder fs(f.fs, f.win(refused));
    platform::Platform platform{f.env, fs, f.clock};
    ScanControl control;
    auto result = start_scan(platform, f.sink, control, {}, kScanSteps, prepare_scan);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().unreadable_folders, std::string(refused).ends_with("Private")) << refused;
  }
}

// An entry that no path text names exactly, which a step would have shown as a row, is said once
// for the whole scan, from whichever step met it; one counted inside a row that is shown is not.
TEST(ScanDriver, ANameLeftOutOfTheRowsIsSaidWhicheverStepMetIt) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names are UTF-16; their unpaired surrogates are covered by the hostile-path table";
#endif
  const std::pair<std::string, bool> cases[] = {
      {"Users/ana/AppData/Local/Temp/odd\xff/a.log", true},             // a row of the temporary files
      {"Users/ana/AppData/Local/Temp/cache/odd\xff.log", false},        // counted inside the row "cache"
      {"Users/ana/AppData/Roaming/Gone\xffTool/state.bin", true},       // a leftover of an uninstalled app
      {"Users/ana/AppData/Roaming/GoneTool/odd\xff/state.bin", false},  // counted inside its leftover
  };
  for (const auto& [relative, said] : cases) {
    testing::FixtureHome f;
    f.env.set("WINDIR", f.win("Windows"));
    f.file(relative, 2 << 20);
    f.settle();
    ScanControl control;
    auto result = start_scan(f.platform, f.sink, control, {}, kScanSteps, prepare_scan);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value().unshown_names, said) << relative;
  }
}

// The facts settled before the steps: every step sees the same clock reading and user folders.
void clock_reader(ScanState& s) {
  s.results.old_files.size = s.now;
  s.results.large_files.size = s.user_roots.size();
}

TEST(ScanDriver, TheClockIsReadBeforeTheFirstStep) {
  Fixture f;
  f.clock.wall = 1'700'000'000;
  RecordingSink sink;
  ScanControl control;
  const ScanStep steps[] = {{"one", clock_reader}};
  auto result = start_scan(f.platform, sink, control, {}, steps,
                           [](ScanFacts& facts) { facts.user_roots = {"C:\\Users\\me\\Desktop"}; });
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value().old_files.size, 1'700'000'000u);
  EXPECT_EQ(result.value().large_files.size, 1u);
}

TEST(ScanControl, CancelRaisesTheLivePassesOnly) {
  ScanControl control;
  auto scan = control.begin_pass();
  auto listing = control.begin_pass();
  control.cancel();
  EXPECT_TRUE(scan->load());
  EXPECT_TRUE(listing->load());
  auto next = control.begin_pass();
  EXPECT_FALSE(next->load()) << "a pass begun after a cancel starts clear";
  EXPECT_TRUE(scan->load()) << "and clears no other pass";
  scan.reset();
  control.cancel();
  EXPECT_TRUE(next->load());
}

}  // namespace
}  // namespace kelpa
