// The command host: serial commands one at a time in order, and the thread of every finished
// asynchronous task joined rather than left behind until exit.
#include "lib/command_host.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace kelpa {
namespace {

TEST(CommandHost, RunsSerialCommandsOneAtATimeInOrder) {
  std::vector<int> order;
  std::atomic<int> running{0};
  bool overlapped = false;
  {
    CommandHost host;
    for (int i = 0; i < 50; ++i) {
      host.run_serial([&, i] {
        if (running.fetch_add(1) != 0) overlapped = true;
        order.push_back(i);
        running.fetch_sub(1);
      });
    }
  }
  std::vector<int> expected(50);
  for (int i = 0; i < 50; ++i) expected[i] = i;
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(overlapped);
}

#ifdef __linux__
// The process's address space in KiB: an exited thread that nobody joined keeps its whole stack
// mapped, a joined one hands it back for the next thread to reuse.
int64_t mapped_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7));
  }
  return 0;
}

int64_t default_stack_kib() {
  pthread_attr_t attributes;
  pthread_getattr_default_np(&attributes);
  size_t bytes = 0;
  pthread_attr_getstacksize(&attributes, &bytes);
  pthread_attr_destroy(&attributes);
  return static_cast<int64_t>(bytes / 1024);
}

// As the window uses the host: one scan after another, never waiting for the host to fall idle.
TEST(CommandHost, JoinsTheThreadOfEachFinishedTask) {
  constexpr int kTasks = 64;
  CommandHost host;
  auto run_one = [&host] {
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    host.run_async([done] { done->set_value(); });
    finished.wait();
  };
  run_one();
  int64_t before = mapped_kib();
  for (int i = 0; i < kTasks; ++i) run_one();
  // Left unjoined, the tasks would hold kTasks stacks; joined, a couple at most.
  EXPECT_LT(mapped_kib() - before, default_stack_kib() * 8);
}
#endif

}  // namespace
}  // namespace kelpa
