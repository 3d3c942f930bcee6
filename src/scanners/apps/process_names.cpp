/*
 * Runs tasklist once, takes the first CSV field of each output line, and keeps a normalised name
 * for every field that ends in ".exe" once lower-cased.
 */
#include "scanners/apps/process_names.h"

#include "base/tool_output.h"
#include "platform/text_case.h"
#include "platform/utf8.h"
#include "scan/path_helpers.h"

namespace kelpa {
namespace {

// tasklist ends on its own within seconds; a run still going after this is given up.
constexpr uint64_t kTasklistTimeoutMs = 60'000;

// Returns false when the tail is longer than the text, so substr never starts before the
// beginning.
bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

std::string trim_quotes(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return std::string(text);
}

std::string trim_exe_suffix(std::string_view text) {
  while (ends_with(text, ".exe")) text.remove_suffix(4);
  return std::string(text);
}

std::set<std::string> running_process_names(platform::ProcessRunner& processes, const platform::Environment& env) {
  std::set<std::string> running;
  auto output = processes.run(system_program(env, "System32\\tasklist.exe"), {"/fo", "csv", "/nh"}, kTasklistTimeoutMs);
  if (!output) return running;
  std::string text = platform::to_valid_utf8(output->out);
  for (std::string_view line : output_lines(text)) {
    // Lower-casing before the ".exe" test lets "SPOTIFY.EXE" pass here, although trim_exe_suffix
    // alone removes only a lower-case ".exe".
    std::string lower = unicode_lower(trim_quotes(line.substr(0, line.find(','))));
    if (!ends_with(lower, ".exe")) continue;
    std::string name = normalize_app_name(trim_exe_suffix(lower));
    // Names that normalise to nothing are left out, which keeps the set free of empty names.
    if (!name.empty()) running.insert(name);
  }
  return running;
}

}  // namespace kelpa
