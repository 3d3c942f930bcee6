// A child program with its standard input and output piped to the test; standard error is shared.
// One implementation per host: fork/exec on POSIX, CreateProcessW on Windows.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kelpa::testing {

// Variables to set, or (nullopt) to remove, on top of the test's own environment.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

class ChildProcess {
 public:
  // On Windows a program named without a folder is taken from the test program's folder.
  ChildProcess(const std::string& program, const EnvChanges& env);
  // Kills the child when it is still running.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool write_all(std::string_view bytes);
  void close_input();
  // Bytes read into buffer; 0 at the end of the child's output.
  size_t read_some(char* buffer, size_t size);
  // Waits for the child to exit and answers its exit code (-1 when it did not exit normally).
  int wait();

 private:
#ifdef _WIN32
  void* process_ = nullptr;
  void* in_ = nullptr;
  void* out_ = nullptr;
#else
  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
#endif
};

}  // namespace kelpa::testing
