/*
 * Gives any ProcessRunner a stop flag. stopped_by wraps this runner, by reference, in one that
 * checks the flag before each call that would start a child and otherwise passes each call on
 * unchanged. Both this runner and the flag must outlive the wrapper it returns.
 */
#include "platform/processes.h"

namespace kelpa::platform {
namespace {

// Hands every call to the runner it wraps, and starts nothing once the flag is raised.
class StopCheckingRunner final : public ProcessRunner {
 public:
  StopCheckingRunner(ProcessRunner& inner, const std::atomic<bool>& stop) : inner_(inner), stop_(stop) {}

  Expected<ProcessOutput, IoError> run(std::string_view program, const std::vector<std::string>& args,
                                       uint64_t timeout_ms) override {
    // The flag is read only before starting, so a child already running when it rises is left to
    // run to its end.
    if (stop_.load()) return io_failure(process_stopped_text());
    return inner_.run(program, args, timeout_ms);
  }
  Expected<ProcessOutput, IoError> run_with_environment(std::string_view program, const std::vector<std::string>& args,
                                                        uint64_t timeout_ms,
                                                        const ChildEnvironment& environment) override {
    if (stop_.load()) return io_failure(process_stopped_text());
    return inner_.run_with_environment(program, args, timeout_ms, environment);
  }
  // Path translations start no child, so they pass through even after a stop.
  Expected<std::string, IoError> path_argument(std::string_view path) const override {
    return inner_.path_argument(path);
  }
  Expected<std::string, IoError> path_from_child(std::string_view path) const override {
    return inner_.path_from_child(path);
  }
  Expected<std::optional<std::string>, IoError> find_program(std::string_view name, uint64_t timeout_ms) override {
    if (stop_.load()) return io_failure(process_stopped_text());
    return inner_.find_program(name, timeout_ms);
  }

 private:
  ProcessRunner& inner_;
  const std::atomic<bool>& stop_;
};

}  // namespace

std::unique_ptr<ProcessRunner> ProcessRunner::stopped_by(const std::atomic<bool>& stop) {
  return std::make_unique<StopCheckingRunner>(*this, stop);
}

}  // namespace kelpa::platform
