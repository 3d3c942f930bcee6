// Threads that end before their owner: what a thread does at its very end (its thread-local objects
// destroyed) has happened once close returns, and nothing starts afterwards.
#include "base/owned_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>

namespace kelpa {
namespace {

struct AtThreadEnd {
  std::atomic<int>* ended;
  ~AtThreadEnd() { ended->fetch_add(1); }
};

TEST(OwnedThreads, CloseWaitsForEveryThreadToItsEndAndRefusesLaterStarts) {
#ifdef _WIN32
  // Only the POSIX stand-in keeps thread-local state that a thread touches at its end; under Wine a
  // thread that destroys a thread-local object of its own is never seen to end by its join.
  GTEST_SKIP() << "the thread-local end this checks is the POSIX stand-in's";
#endif
  constexpr int kThreads = 4;
  std::atomic<int> ended{0};
  std::promise<void> go;
  std::shared_future<void> gate = go.get_future().share();
  OwnedThreads threads;
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_TRUE(threads.start([&ended, gate] {
      thread_local std::optional<AtThreadEnd> at_end;
      at_end.emplace(&ended);
      gate.wait();
    }));
  }
  go.set_value();
  threads.close();
  EXPECT_EQ(ended.load(), kThreads);

  bool ran = false;
  EXPECT_FALSE(threads.start([&ran] { ran = true; }));
  threads.join_all();
  EXPECT_FALSE(ran);
}

// join_all leaves the owner open, as a restart that fails goes on starting runs.
TEST(OwnedThreads, JoinAllWaitsAndLetsLaterThreadsStart) {
  std::atomic<int> ran{0};
  OwnedThreads threads;
  for (int round = 1; round <= 3; ++round) {
    ASSERT_TRUE(threads.start([&ran] { ran.fetch_add(1); }));
    threads.join_all();
    EXPECT_EQ(ran.load(), round);
  }
}

}  // namespace
}  // namespace kelpa
