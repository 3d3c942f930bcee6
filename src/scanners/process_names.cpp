/*
 * Collects the lower-cased, normalised names of running programs from tasklist's CSV output, one
 * name per line whose first field ends in ".exe".
 */
#include "clean/process_names.h"

#include "platform/text_case.h"
#include "platform/utf8.h"
#include "scan/path_helpers.h"

namespace kelpa {
namespace {

// tasklist ends on its own within seconds; a run still going after this is given up.
constexpr uint64_t kTasklistTimeoutMs = 60'000;

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

// Strips every leading and every trailing quote, not only one pair.
std::string trim_quotes(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return std::string(text);
}

// Repeated suffixes all go: "a.exe.exe" gives "a".
std::string trim_exe_suffix(std::string_view text) {
  while (ends_with(text, ".exe")) text.remove_suffix(4);
  return std::string(text);
}

std::set<std::string> running_process_names(platform::ProcessRunner& processes) {
  std::set<std::string> running;
  // A failed run yields an empty set, so nothing counts as running; the exit code is not examined.
  auto output = processes.run("tasklist", {"/fo", "csv", "/nh"}, kTasklistTimeoutMs);
  if (!output) return running;
  std::string text = platform::to_valid_utf8(output->out);
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    // Only a line that was followed by '\n' loses a trailing '\r'. The first field is then cut at
    // the first comma and unquoted: "\"Code.exe\",\"1234\"" gives "code.exe", then "code" before
    // normalize_app_name.
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string lower = unicode_lower(trim_quotes(line.substr(0, line.find(','))));
    if (!ends_with(lower, ".exe")) continue;
    std::string name = normalize_app_name(trim_exe_suffix(lower));
    if (!name.empty()) running.insert(name);
  }
  return running;
}

}  // namespace kelpa
