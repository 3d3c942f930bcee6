/*
 * Checks two calls of the POSIX platform layer. enter_background_mode, run on a spare thread, must
 * put that thread under the SCHED_IDLE policy and the idle I/O class, while the test's own thread
 * keeps its policy. SysfsPowerSupply, pointed at a folder built for each case, must turn the
 * supplies it finds there into Mains, Battery or Unknown.
 */
#ifndef _WIN32
// The indexer's two platform calls on Linux: the background mode of one thread and the power source
// from the kernel's power-supply class (a fixture folder laid out as /sys/class/power_supply).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/posix/posix_platform.h"
#include "support/fakes.h"

namespace kelpa::platform {
namespace {

// Reads the I/O priority of the caller, since who 0 names the calling thread. The class sits from
// bit 13 up, so the shift drops the level held below it.
int io_class_of_this_thread() {
  constexpr int kIoprioWhoProcess = 1;
  return static_cast<int>(::syscall(SYS_ioprio_get, kIoprioWhoProcess, 0)) >> 13;
}

TEST(BackgroundMode, LowersOnlyTheCallingThread) {
  int before = ::sched_getscheduler(0);
  int policy = -1;
  int io_class = -1;
  // The change is made on a thread of its own, and that thread is joined before any check, so the
  // main thread's policy can still be compared with the one read before.
  std::thread([&] {
    enter_background_mode();
    policy = ::sched_getscheduler(0);
    io_class = io_class_of_this_thread();
  }).join();
  EXPECT_EQ(policy, SCHED_IDLE);
  EXPECT_EQ(io_class, 3) << "the idle I/O class";
  EXPECT_EQ(::sched_getscheduler(0), before);
}

TEST(SysfsPowerSupply, ReadsTheSourceLikeACLineStatus) {
  struct Supply {
    const char* name;
    const char* type;
    const char* attribute;
    const char* value;
  };
  struct Case {
    std::vector<Supply> supplies;
    PowerSource source;
  };
  // An online Mains or USB supply gives Mains. With none online, an offline mains or a discharging
  // battery gives Battery. A charging battery alone, or no supply at all, gives Unknown.
  const Case cases[] = {
      {{{"AC", "Mains", "online", "1"}, {"BAT0", "Battery", "status", "Charging"}}, PowerSource::Mains},
      {{{"AC", "Mains", "online", "0"}, {"BAT0", "Battery", "status", "Full"}}, PowerSource::Battery},
      {{{"BAT0", "Battery", "status", "Discharging"}}, PowerSource::Battery},
      {{{"ucsi", "USB", "online", "1"}, {"BAT0", "Battery", "status", "Discharging"}}, PowerSource::Mains},
      {{{"BAT0", "Battery", "status", "Charging"}}, PowerSource::Unknown},
      {{}, PowerSource::Unknown},  // a desktop with no supplies listed
  };
  for (const auto& c : cases) {
    kelpa::testing::TempDir folder;
    for (const auto& supply : c.supplies) {
      std::filesystem::create_directories(folder.path() / supply.name);
      // Each supply is a folder that holds its type file and one attribute file, both ending in a
      // newline.
      std::ofstream(folder.path() / supply.name / "type") << supply.type << "\n";
      std::ofstream(folder.path() / supply.name / supply.attribute) << supply.value << "\n";
    }
    EXPECT_EQ(SysfsPowerSupply(folder.str()).source(), c.source) << c.supplies.size();
  }
  // A folder that does not exist reads as Unknown too.
  EXPECT_EQ(SysfsPowerSupply("/nonexistent/power_supply").source(), PowerSource::Unknown);
}

}  // namespace
}  // namespace kelpa::platform
#endif
