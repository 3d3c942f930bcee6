// A git whose garbage collection never ends: every other command is the real git's, so the refs a
// clean deletes really go, while its gc tells a FIFO its process ID and then sleeps for ten
// minutes. A test learns from the FIFO when gc runs, ends the work around it, and checks that the
// process is gone.
#pragma once
#ifndef _WIN32

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kelpa::testing {

class StuckGit {
 public:
  // The FIFO is made at `fifo`, which must not exist yet. The real git is the one on PATH now, so
  // make the stand-in before putting it on PATH.
  explicit StuckGit(const std::filesystem::path& fifo) : fifo_path_(fifo.string()), real_git_(git_on_path()) {
    if (!real_git_.empty() && ::mkfifo(fifo_path_.c_str(), 0600) == 0) {
      // Read and write, so the stand-in's write never waits for a reader.
      fd_ = ::open(fifo_path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
  }
  ~StuckGit() {
    if (fd_ >= 0) ::close(fd_);
  }
  StuckGit(const StuckGit&) = delete;
  StuckGit& operator=(const StuckGit&) = delete;

  bool ready() const { return fd_ >= 0; }

  // The stand-in's script, after its "#!/bin/sh" line.
  std::string script() const {
    return "for word; do case \"$word\" in\n  gc) " + stuck() + ";;\nesac; done\nexec '" + real_git_ + "' \"$@\"\n";
  }

  // Lines that make any stand-in hang the same way: it tells the FIFO its process ID and sleeps.
  std::string stuck() const { return "echo $$ > '" + fifo_path_ + "'; exec sleep 600"; }

  // The gc's process ID once it runs; 0 when it has not started within `timeout_ms`.
  pid_t wait_started(int timeout_ms = 60'000) const {
    struct pollfd ready = {fd_, POLLIN, 0};
    if (::poll(&ready, 1, timeout_ms) != 1) return 0;
    char pid[32] = {};
    if (::read(fd_, pid, sizeof pid - 1) <= 0) return 0;
    return static_cast<pid_t>(std::atoi(pid));
  }

  static bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

 private:
  static std::string git_on_path() {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= folders.size();) {
      size_t end = folders.find(':', start);
      if (end == std::string::npos) end = folders.size();
      const std::string candidate = folders.substr(start, end - start) + "/git";
      if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
    return {};
  }

  std::string fifo_path_;
  std::string real_git_;
  int fd_ = -1;
};

}  // namespace kelpa::testing

#endif
