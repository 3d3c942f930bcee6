// Where command bodies run: one serial thread for the commands that run one at a time in order,
// and a thread per asynchronous task (start_scan, explore_path, shell_update_check,
// shell_update_install, and every command that only reads), so a cancel reaches a running scan, a
// read is answered during a long clean, and the window keeps painting during a long clean or
// download. The thread of a finished task is joined the
// next time the host is used, so a long session does not collect one per scan.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace kelpa {

class CommandHost {
 public:
  CommandHost();
  ~CommandHost();  // waits for every queued command and running task
  CommandHost(const CommandHost&) = delete;
  CommandHost& operator=(const CommandHost&) = delete;

  void run_serial(std::function<void()> work);
  void run_async(std::function<void()> work);
  // Blocks until nothing is queued or running.
  void wait_idle();

 private:
  void serial_loop();
  void finish_one();
  void finish_task(uint64_t task);
  void join_finished();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  size_t outstanding_ = 0;
  bool stopping_ = false;
  uint64_t next_task_ = 0;
  std::map<uint64_t, std::thread> running_;
  std::vector<std::thread> finished_;
  std::thread serial_;
};

}  // namespace kelpa
