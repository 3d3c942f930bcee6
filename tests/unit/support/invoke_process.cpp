/*
 * Runs the kelpa-invoke program as a child joined by two pipes: requests go to its standard input
 * as one JSON line each, and its standard output is read back one JSON value per line. The env map
 * sets or unsets variables in the child only. Callers send every request, then call finish, which
 * closes the input so the child sees end of input, drains the remaining lines and reaps the child.
 * The destructor kills a child still running. invoke_all bundles these steps and throws on a
 * nonzero exit.
 */
#include "support/invoke_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace kelpa::testing {

InvokeProcess::InvokeProcess(const std::map<std::string, std::optional<std::string>>& env) {
  int to_child[2], from_child[2];
  if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) throw std::runtime_error("pipe failed");
  // The child gets 0 here, and the parent gets its process id.
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(to_child[0], 0);
    ::dup2(from_child[1], 1);
    ::close(to_child[1]);
    ::close(from_child[0]);
    // Changes made after fork touch only the child's environment; a nullopt value removes the
    // variable.
    for (const auto& [name, value] : env) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    ::execl(KELPA_INVOKE_PATH, "kelpa-invoke", nullptr);
    ::_exit(127);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  // The parent keeps the write end of the input pipe and the read end of the output pipe.
  in_ = to_child[1];
  out_ = from_child[0];
}

InvokeProcess::~InvokeProcess() {
  close_input();
  if (out_ >= 0) ::close(out_);
  if (pid_ > 0) {
    int status;
    // WNOHANG returns 0 while the child still runs; it is then killed and waited for so that no
    // zombie remains.
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
}

void InvokeProcess::send(const Json& request) {
  std::string line = request.dump() + "\n";
  size_t done = 0;
  // write may take only part of the line, so the loop resumes from the bytes already written.
  while (done < line.size()) {
    ssize_t n = ::write(in_, line.data() + done, line.size() - done);
    if (n <= 0) throw std::runtime_error("write to kelpa-invoke failed");
    done += static_cast<size_t>(n);
  }
}

void InvokeProcess::close_input() {
  if (in_ >= 0) ::close(in_);
  // -1 marks the pipe closed, so the destructor does not close it again after finish.
  in_ = -1;
}

std::optional<Json> InvokeProcess::next() {
  for (;;) {
    // A partial line stays in buffer_ until a later read completes it.
    size_t newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      return Json::parse(line);
    }
    char chunk[65536];
    ssize_t n = ::read(out_, chunk, sizeof chunk);
    // End of file or a read error ends the stream.
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

int InvokeProcess::finish(std::vector<Json>& lines) {
  close_input();
  while (auto line = next()) lines.push_back(*line);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  // A child ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<Json> invoke_all(const std::vector<Json>& requests,
                             const std::map<std::string, std::optional<std::string>>& env) {
  InvokeProcess process(env);
  for (const auto& r : requests) process.send(r);
  std::vector<Json> lines;
  if (process.finish(lines) != 0) throw std::runtime_error("kelpa-invoke exited with an error");
  return lines;
}

}  // namespace kelpa::testing
