// The program's end: the disk monitor and the indexer, asleep for a minute or two, and an
// auto-clean run end at the quit, each waited for, and no run starts afterwards.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lib/app.h"
#include "lib/app_setup.h"
#include "monitor/auto_clean.h"
#include "support/fakes.h"

namespace kelpa {
namespace {

TEST(EndBackgroundThreads, TheMonitorTheIndexerAndARunEndAndNoRunStartsAfterwards) {
  testing::MapEnvironment env;  // no home folder: the run fails at once and records itself
  testing::NoFiles fs;
  testing::ManualClock clock;
  testing::MemoryLocalData data;
  platform::Platform platform{.env = env, .fs = fs, .clock = clock, .local_data = data};
  testing::RecordingSink sink;
  App app(platform, sink);
  load_shared_states(app);
  start_monitor_thread(app);
  start_prescan_thread(app);
  ASSERT_TRUE(spawn_auto_clean(monitor_host(app), AutoCleanTrigger::Manual));

  end_background_threads(app);

  EXPECT_EQ(sink.payloads("auto-clean-finished"), std::vector<Json>{false});
  EXPECT_FALSE(spawn_auto_clean(monitor_host(app), AutoCleanTrigger::Manual));
  EXPECT_FALSE(app.auto_clean_running.load()) << "a refused run leaves the way open, as a failed start does";
  EXPECT_EQ(sink.payloads("auto-clean-finished").size(), 1u);
}

}  // namespace
}  // namespace kelpa
