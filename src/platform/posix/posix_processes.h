// Child processes on this host: posix_spawnp (the PATH search), no shell, standard input from
// /dev/null, both output pipes drained together so neither can fill and stall the child.
#pragma once

#include "platform/platform.h"

namespace kelpa::platform {

class PosixProcessRunner final : public ProcessRunner {
 public:
  Expected<ProcessOutput, IoError> run(std::string_view program, const std::vector<std::string>& args,
                                   uint64_t timeout_ms) override;
  // The PATH search posix_spawnp does: the first executable regular file of that name in the
  // folders of PATH, in order. A name holding '/' is no bare program name and is never found.
  Expected<std::optional<std::string>, IoError> find_program(std::string_view name, uint64_t timeout_ms) override;
};

}  // namespace kelpa::platform
