// The developer tools a scan asks about: found first, then started by the full path the lookup
// gave, so a tool is never picked up from the working folder, and never waited on for ever.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/io_error.h"
#include "platform/processes.h"

namespace kelpa {

inline constexpr uint64_t kProgramLookupTimeoutMs = 10'000;
inline constexpr uint64_t kOutsideToolTimeoutMs = 30'000;

// The error when the tool is not found, cannot start or does not end in time.
Expected<platform::ProcessOutput, platform::IoError> run_outside_tool(platform::ProcessRunner& processes,
                                                                      std::string_view name,
                                                                      const std::vector<std::string>& args);
// False only when the lookup answered that no such program exists: a lookup that failed or timed
// out counts as installed, so a slow machine never has a tool's cache offered as orphaned.
bool program_installed(platform::ProcessRunner& processes, std::string_view name);

}  // namespace kelpa
