// Runs the real kelpa-invoke as a child process and talks to it line by line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scan/records.h"
#include "support/child_process.h"

namespace kelpa::testing {

class InvokeProcess {
 public:
  // `env` entries replace or add variables; an entry whose value is nullopt removes the variable.
  // `program` runs instead of the tool itself when given (a wrapper that starts it).
  explicit InvokeProcess(const EnvChanges& env, const std::string& program = KELPA_INVOKE_PATH);

  void send(const Json& request);
  // One line as it is, for requests that are not valid JSON or too big to build as a value.
  void send_line(std::string_view line);
  void close_input();
  // The next output line as JSON; nullopt at end of output.
  std::optional<Json> next();
  // Every remaining line until the process exits; returns its exit code.
  int finish(std::vector<Json>& lines);

 private:
  ChildProcess child_;
  std::string buffer_;
};

// Sends every request, closes the input and collects every line the tool writes.
std::vector<Json> invoke_all(const std::vector<Json>& requests, const EnvChanges& env,
                             const std::string& program = KELPA_INVOKE_PATH);

// The same, the input kept open until every request is answered: the end of input ends the
// outside programs a clean waits for, as quitting does.
std::vector<Json> invoke_answered(const std::vector<Json>& requests, const EnvChanges& env);

// The answer line to request `id` among the lines the tool wrote; nullptr when there is none.
const Json* answer(const std::vector<Json>& lines, int id);

}  // namespace kelpa::testing
