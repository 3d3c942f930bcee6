/*
 * Looks a tool up with find_program and runs it by the path the lookup returned, under a 30-second
 * limit. program_installed reads the same lookup.
 */
#include "scanners/outside/outside_tool.h"

namespace kelpa {

Expected<platform::ProcessOutput, platform::IoError> run_outside_tool(platform::ProcessRunner& processes,
                                                                      std::string_view name,
                                                                      const std::vector<std::string>& args) {
  auto found = processes.find_program(name, kProgramLookupTimeoutMs);
  if (!found) return found.error();
  // The lookup can fail outright or answer with no path; the second case becomes a "not found"
  // error.
  if (!*found) return platform::io_failure(std::string(name) + " not found");
  return processes.run(**found, args, kOutsideToolTimeoutMs);
}

bool program_installed(platform::ProcessRunner& processes, std::string_view name) {
  auto found = processes.find_program(name, kProgramLookupTimeoutMs);
  // True on a lookup error as well as on a found path.
  return !found || found->has_value();
}

}  // namespace kelpa
