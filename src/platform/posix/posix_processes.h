// Child processes on this host: posix_spawnp (the PATH search), no shell, standard input from
// /dev/null, both output pipes drained together so neither can fill and stall the child.
#pragma once

#include "platform/platform.h"

namespace kelpa::platform {

class PosixProcessRunner final : public ProcessRunner {
 public:
  Expected<ProcessOutput, IoError> run(std::string_view program, const std::vector<std::string>& args,
                                   uint64_t timeout_ms) override;
};

}  // namespace kelpa::platform
