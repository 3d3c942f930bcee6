// A git stand-in whose garbage collection never ends: it lists one backup ref, deletes it, and its
// gc tells a FIFO its process ID and then sleeps for ten minutes. A test learns from the FIFO when
// gc runs, ends the work around it, and checks that the process is gone.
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
  // The FIFO is made at `fifo`, which must not exist yet.
  explicit StuckGit(const std::filesystem::path& fifo) : fifo_path_(fifo.string()) {
    if (::mkfifo(fifo_path_.c_str(), 0600) == 0) {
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
    return "for word; do case \"$word\" in\n"
           "  for-each-ref) echo refs/original/refs/heads/main; exit 0;;\n"
           "  update-ref) exit 0;;\n"
           "  gc) echo $$ > '" +
           fifo_path_ +
           "'; exec sleep 600;;\n"
           "esac; done\nexit 1\n";
  }

  // The gc's process ID once it runs; 0 when it has not started within a minute.
  pid_t wait_started() const {
    struct pollfd ready = {fd_, POLLIN, 0};
    if (::poll(&ready, 1, 60'000) != 1) return 0;
    char pid[32] = {};
    if (::read(fd_, pid, sizeof pid - 1) <= 0) return 0;
    return static_cast<pid_t>(std::atoi(pid));
  }

  static bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

 private:
  std::string fifo_path_;
  int fd_ = -1;
};

}  // namespace kelpa::testing

#endif
