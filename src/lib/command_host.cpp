#include "lib/command_host.h"

namespace kelpa {

CommandHost::CommandHost() : serial_([this] { serial_loop(); }) {}

CommandHost::~CommandHost() {
  wait_idle();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  serial_.join();
}

void CommandHost::run_serial(std::function<void()> work) {
  join_finished();
  {
    std::lock_guard lock(mutex_);
    ++outstanding_;
    queue_.push_back(std::move(work));
  }
  changed_.notify_all();
}

void CommandHost::run_async(std::function<void()> work) {
  join_finished();
  // The lock is held until the thread is filed under its number, so the task cannot finish first.
  std::lock_guard lock(mutex_);
  ++outstanding_;
  uint64_t task = next_task_++;
  running_.emplace(task, std::thread([this, task, work = std::move(work)] {
                     work();
                     finish_task(task);
                   }));
}

void CommandHost::wait_idle() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return outstanding_ == 0; });
  }
  join_finished();
}

void CommandHost::finish_one() {
  {
    std::lock_guard lock(mutex_);
    --outstanding_;
  }
  changed_.notify_all();
}

// The last thing a task's thread does: it hands its own handle over to be joined by someone else.
void CommandHost::finish_task(uint64_t task) {
  {
    std::lock_guard lock(mutex_);
    auto it = running_.find(task);
    finished_.push_back(std::move(it->second));
    running_.erase(it);
    --outstanding_;
  }
  changed_.notify_all();
}

void CommandHost::join_finished() {
  std::vector<std::thread> done;
  {
    std::lock_guard lock(mutex_);
    done.swap(finished_);
  }
  for (auto& thread : done) thread.join();
}

void CommandHost::serial_loop() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
    finish_one();
  }
}

}  // namespace kelpa
