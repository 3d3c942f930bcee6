// Outside programs run as children: no console, no shell, bounded in time and output.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/io_error.h"

namespace kelpa::platform {

// The most a child may print, both streams together: one that prints more is ended, and its run
// fails with process_flood_text.
inline constexpr uint64_t kMaxProcessOutputBytes = 32ull * 1024 * 1024;

//   process_flood_text() => "printed more than 33554432 bytes, so it was ended"
inline std::string process_flood_text() {
  return "printed more than " + std::to_string(kMaxProcessOutputBytes) + " bytes, so it was ended";
}

struct ProcessOutput {
  int exit_code = 0;
  std::string out;
  std::string err;
};

// What a child inherits of this program's environment, changed: every variable whose name begins
// with one of `dropped_prefixes` (letter case aside on Windows) is left out, then `set` is added.
//   dropped_prefixes {"GIT_"}, set {{"GIT_TERMINAL_PROMPT", "0"}}
//     PATH=/usr/bin GIT_DIR=/x  => PATH=/usr/bin GIT_TERMINAL_PROMPT=0
struct ChildEnvironment {
  std::vector<std::string> dropped_prefixes;
  std::vector<std::pair<std::string, std::string>> set;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs `program` without a console window, each argument passed separately with no shell in
  // between; a name without a folder is looked for in the folders of PATH only (on Windows never in
  // the working folder or beside the program). Both pipes are drained while it runs. The error when
  // it cannot start, does not end within `timeout_ms` (its output and its exit both count: it and
  // all it started are killed then), or prints more than kMaxProcessOutputBytes (killed likewise).
  virtual Expected<ProcessOutput, IoError> run(std::string_view program, const std::vector<std::string>& args,
                                               uint64_t timeout_ms) = 0;
  // The same, the child's environment changed as `environment` says. The default runs nothing, so
  // a runner that cannot change what a child inherits never starts one that needs it changed.
  virtual Expected<ProcessOutput, IoError> run_with_environment(std::string_view, const std::vector<std::string>&,
                                                                uint64_t, const ChildEnvironment&) {
    return not_available();
  }
  // The text a child is given for a path argument: the host's own spelling of the path; the error
  // when the host has none (a drive the stand-in does not map). Windows hands the path on as it is.
  virtual Expected<std::string, IoError> path_argument(std::string_view path) const { return std::string(path); }
  // A path that a child wrote into a file or its output, as a Windows path text: the way back from
  // path_argument. A relative path stays as written; the error when an absolute one lies on no
  // drive (the stand-in's host paths outside every mapped folder).
  virtual Expected<std::string, IoError> path_from_child(std::string_view path) const { return std::string(path); }
  // The file the system would start for a bare program name: its full path, or none when no such
  // program is found. Windows asks where.exe (from System32, never through the search path); the
  // POSIX stand-in searches PATH for an executable file. The error when the lookup itself fails or
  // does not end within `timeout_ms`, so callers can tell "not found" from "could not tell".
  virtual Expected<std::optional<std::string>, IoError> find_program(std::string_view, uint64_t) {
    return not_available();
  }
  // A runner for work that may be called off, such as a scan: it runs children as this one does
  // while `stop` is clear. Once it is raised, a running child is ended at once with all it started
  // (its process group, or its job) and its run fails with process_stopped_text; no child starts
  // after. `stop` must outlive the answer. This default only refuses to start once it is raised.
  virtual std::unique_ptr<ProcessRunner> stopped_by(const std::atomic<bool>& stop);
};

//   process_stopped_text() => "was ended because the work it served was cancelled"
inline std::string process_stopped_text() { return "was ended because the work it served was cancelled"; }

ProcessRunner& refusing_process_runner();

}  // namespace kelpa::platform
