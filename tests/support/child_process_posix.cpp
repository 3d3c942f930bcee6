/*
 * Runs a child program on POSIX through two pipes. The constructor forks; the child points its
 * standard input and output at the pipe ends, applies the environment changes to its own
 * environment and execs the program, exiting with 127 when exec fails. The parent keeps one write
 * end as in_ and one read end as out_. wait reaps the child and resets pid_, so the destructor
 * neither kills nor waits on it again.
 */
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "support/child_process.h"

namespace kelpa::testing {

ChildProcess::ChildProcess(const std::string& program, const EnvChanges& env) {
  int to_child[2], from_child[2];
  if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(to_child[0], 0);
    ::dup2(from_child[1], 1);
    ::close(to_child[1]);
    ::close(from_child[0]);
    for (const auto& [name, value] : env) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    ::execl(program.c_str(), program.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  // The parent closes the child's pipe ends above, so read_some sees end of output once the child
  // exits.
  in_ = to_child[1];
  out_ = from_child[0];
}

ChildProcess::~ChildProcess() {
  close_input();
  if (out_ >= 0) ::close(out_);
  if (pid_ > 0) {
    int status;
    // With WNOHANG, waitpid returns 0 while the child still runs; only then is it killed and
    // reaped.
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
}

bool ChildProcess::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(in_, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void ChildProcess::close_input() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

size_t ChildProcess::read_some(char* buffer, size_t size) {
  ssize_t n = ::read(out_, buffer, size);
  // A read error gives the same 0 as the end of output.
  return n > 0 ? static_cast<size_t>(n) : 0;
}

int ChildProcess::wait() {
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kelpa::testing
#endif
