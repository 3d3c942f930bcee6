// For tests that check which commands a piece of Kelpa ran, and how many.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/processes.h"

namespace kelpa::testing {

// The real runner, with a record of every command line it was handed.
class RecordingRunner final : public platform::ProcessRunner {
 public:
  explicit RecordingRunner(platform::ProcessRunner& real) : real_(real) {}
  Expected<platform::ProcessOutput, platform::IoError> run(std::string_view program,
                                                           const std::vector<std::string>& args,
                                                           uint64_t timeout_ms) override {
    record(args);
    return real_.run(program, args, timeout_ms);
  }
  Expected<platform::ProcessOutput, platform::IoError> run_with_environment(
      std::string_view program, const std::vector<std::string>& args, uint64_t timeout_ms,
      const platform::ChildEnvironment& environment) override {
    record(args);
    return real_.run_with_environment(program, args, timeout_ms, environment);
  }
  Expected<std::string, platform::IoError> path_argument(std::string_view path) const override {
    return real_.path_argument(path);
  }
  Expected<std::string, platform::IoError> path_from_child(std::string_view path) const override {
    return real_.path_from_child(path);
  }
  // The git command of each run, from the word after the fixed "--git-dir=.git".
  std::vector<std::string> git_commands() const {
    std::vector<std::string> out;
    for (const auto& args : commands) {
      auto command = std::find(args.begin(), args.end(), "--git-dir=.git");
      std::string words;
      for (auto it = command == args.end() ? args.begin() : command + 1; it != args.end(); ++it) {
        words += (words.empty() ? "" : " ") + *it;
      }
      out.push_back(words);
    }
    return out;
  }
  std::vector<std::vector<std::string>> commands;

 private:
  // The scan runs children from several threads at once.
  void record(const std::vector<std::string>& args) {
    std::lock_guard lock(mutex_);
    commands.push_back(args);
  }
  platform::ProcessRunner& real_;
  std::mutex mutex_;
};

}  // namespace kelpa::testing
