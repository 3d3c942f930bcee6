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
  for (auto& t : tasks_) t.join();
}

void CommandHost::run_serial(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    ++outstanding_;
    queue_.push_back(std::move(work));
  }
  changed_.notify_all();
}

void CommandHost::run_async(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  ++outstanding_;
  tasks_.emplace_back([this, work = std::move(work)] {
    work();
    finish_one();
  });
}

void CommandHost::wait_idle() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return outstanding_ == 0; });
}

void CommandHost::finish_one() {
  {
    std::lock_guard lock(mutex_);
    --outstanding_;
  }
  changed_.notify_all();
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
