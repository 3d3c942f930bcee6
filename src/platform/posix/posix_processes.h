// Child processes on this host: no shell, standard input from /dev/null, both output pipes drained
// together so neither can fill and stall the child. A bare name is found on PATH; a Windows path
// ("C:\\Windows\\System32\\vssadmin.exe") is run from where the drive table puts it, and nowhere else.
#pragma once

#include "platform/io_error.h"
#include "platform/posix/drive_table.h"
#include "platform/processes.h"

namespace kelpa::platform {

class PosixProcessRunner final : public ProcessRunner {
 public:
  PosixProcessRunner() = default;
  // Path arguments are handed to children as the host folders the drive table maps them to.
  explicit PosixProcessRunner(const DriveTable& drives) : drives_(&drives) {}
  Expected<ProcessOutput, IoError> run(std::string_view program, const std::vector<std::string>& args,
                                       uint64_t timeout_ms) override;
  Expected<ProcessOutput, IoError> run_with_environment(std::string_view program, const std::vector<std::string>& args,
                                                        uint64_t timeout_ms,
                                                        const ChildEnvironment& environment) override;
  Expected<std::string, IoError> path_argument(std::string_view path) const override;
  // An absolute host path back to the drive whose folder holds it.
  Expected<std::string, IoError> path_from_child(std::string_view path) const override;
  // The PATH search posix_spawnp does: the first executable regular file of that name in the
  // folders of PATH, in order. A name holding '/' is no bare program name and is never found.
  Expected<std::optional<std::string>, IoError> find_program(std::string_view name, uint64_t timeout_ms) override;
  // The child's process group is killed within 50 ms of `stop` being raised.
  std::unique_ptr<ProcessRunner> stopped_by(const std::atomic<bool>& stop) override;

 private:
  Expected<ProcessOutput, IoError> spawn(std::string_view program, const std::vector<std::string>& args,
                                         uint64_t timeout_ms, char* const* envp);
  const DriveTable* drives_ = nullptr;
  const std::atomic<bool>* stop_ = nullptr;
};

}  // namespace kelpa::platform
