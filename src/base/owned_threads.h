// Threads that must not outlive what they use. Whoever keeps what a thread works with (the
// program's App, a test's fixture) starts it here, and every thread started here has ended before
// its owner lets go of anything: close refuses any later start and waits for them, and the
// destructor does the same. A detached thread would still be ending (its thread-local objects
// destroyed, its last event told) while the process ran its exit handlers.
//   threads.start(run)  => true, run on a thread of its own
//   threads.join_all()  => returns once every thread started so far has ended
//   threads.close()     => the same, and then
//   threads.start(run)  => false: run never runs
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kelpa {

class OwnedThreads {
 public:
  OwnedThreads() = default;
  ~OwnedThreads();
  OwnedThreads(const OwnedThreads&) = delete;
  OwnedThreads& operator=(const OwnedThreads&) = delete;

  // Runs `work` on a thread of its own; false, `work` never run, once close has begun. Throws
  // std::system_error, as std::thread does, when no thread can be started. A thread that has ended
  // is joined here, so a long session does not collect them.
  bool start(std::function<void()> work);
  // Waits until every thread started so far has ended; from any thread but one of its own.
  void join_all();
  // Refuses any later start, then waits as join_all does.
  void close();

 private:
  struct Owned {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };

  std::mutex mutex_;
  bool closed_ = false;
  std::vector<Owned> threads_;
};

}  // namespace kelpa
