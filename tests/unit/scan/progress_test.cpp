/*
 * Tests the throttle in report_scan_progress using a hand-advanced clock and a sink that records
 * every emitted event. Bytes always add to the context's running total, but a payload is sent only
 * once more than 50 ms have passed since the last one sent. settle() sends a held-back total once,
 * still paired with the last path that was shown.
 */
#include "scan/progress.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/fakes.h"

namespace kelpa {
namespace {

using testing::ManualClock;
using testing::RecordingSink;

TEST(ReportScanProgress, EmitsAtMostOncePer50MsWithTheRunningTotal) {
  ManualClock clock;
  RecordingSink sink;
  std::atomic<bool> cancel{false};
  ProgressContext context(sink, clock, cancel, "explore-progress");
  struct Step {
    uint64_t advance_ns;
    uint64_t bytes;
    bool emits;
  };
  // Trace: 10 then 30 bytes at 50 ms exactly stay held, and 1 ns later 60 goes out. The next
  // report is only 30 ms after that send, so 100 waits, then goes out 50 ms + 1 ns later. Finally
  // 105 goes out.
  const std::vector<Step> steps{
      {30'000'000, 10, false},  // 30 ms after the start
      {20'000'000, 20, false},  // exactly 50 ms
      {1, 30, true},            // just past 50 ms: carries all bytes so far
      {30'000'000, 40, false}, {20'000'001, 0, true}, {1'000'000'000, 5, true},
  };
  std::vector<uint64_t> expected_totals;
  uint64_t total = 0;
  for (const auto& step : steps) {
    // The clock moves before the report, so each report judges the elapsed time at its new
    // reading.
    clock.mono += step.advance_ns;
    total += step.bytes;
    report_scan_progress(context, "C:\\x", step.bytes);
    if (step.emits) expected_totals.push_back(total);
  }
  std::vector<uint64_t> totals;
  for (const auto& payload : sink.payloads("explore-progress")) totals.push_back(payload["bytesScanned"]);
  EXPECT_EQ(totals, expected_totals);
  // Held-back bytes still count toward bytes_total.
  EXPECT_EQ(context.bytes_total(), total);
}

TEST(ReportScanProgress, SettlingSendsTheHeldBackTotalOnceWithTheLastPathShown) {
  ManualClock clock;
  RecordingSink sink;
  std::atomic<bool> cancel{false};
  ProgressContext context(sink, clock, cancel, "scan-progress");
  context.settle();  // nothing reported, nothing to correct
  clock.mono += 60'000'000;
  report_scan_progress(context, "C:\\a", 10);
  report_scan_progress(context, "C:\\b", 20);  // held back
  context.settle();
  context.settle();  // the figure is already true
  clock.mono += 60'000'000;
  // A zero-byte report still sends once the throttle allows, which updates the shown path.
  report_scan_progress(context, "C:\\c", 0);
  context.settle();

  std::vector<std::pair<std::string, uint64_t>> shown;
  for (const auto& p : sink.payloads("scan-progress")) shown.emplace_back(p["path"], p["bytesScanned"]);
  // The settled 30 keeps path "C:\\a" because "C:\\b" was never shown. The final settle adds
  // nothing, because "C:\\c" already carried 30.
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, uint64_t>>{{"C:\\a", 10}, {"C:\\a", 30}, {"C:\\c", 30}}));
}

TEST(ReportScanProgress, AClockThatReadsEarlierCountsAsNoTimePassed) {
  ManualClock clock;
  RecordingSink sink;
  std::atomic<bool> cancel{false};
  ProgressContext context(sink, clock, cancel, "scan-progress");
  // The clock reads 500 ms before the context's start here.
  clock.mono -= 500'000'000;
  report_scan_progress(context, "C:\\x", 7);
  EXPECT_TRUE(sink.events.empty());
  EXPECT_EQ(context.bytes_total(), 7u);
}

}  // namespace
}  // namespace kelpa
