#include "base/owned_threads.h"

#include <algorithm>
#include <utility>

namespace kelpa {

OwnedThreads::~OwnedThreads() { close(); }

bool OwnedThreads::start(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  // Those that have ended only have their last instructions left: joining them costs no wait.
  auto ended = std::partition(threads_.begin(), threads_.end(),
                              [](const Owned& owned) { return !owned.ended->load(); });
  for (auto it = ended; it != threads_.end(); ++it) it->thread.join();
  threads_.erase(ended, threads_.end());

  auto flag = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([work = std::move(work), flag] {
    struct MarkEnded {
      std::atomic<bool>& ended;
      ~MarkEnded() { ended.store(true); }
    } mark{*flag};
    work();
  });
  threads_.push_back({std::move(thread), std::move(flag)});
  return true;
}

void OwnedThreads::join_all() {
  std::vector<Owned> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  // Joined outside the lock: a thread being waited for may still start another, which then goes
  // unwaited by this call rather than waiting on the lock for ever.
  for (auto& owned : threads) owned.thread.join();
}

void OwnedThreads::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  join_all();
}

}  // namespace kelpa
