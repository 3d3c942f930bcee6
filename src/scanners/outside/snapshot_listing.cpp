/*
 * Runs vssadmin "list shadows" from System32 and turns its text into Snapshot records. The parser
 * remembers the latest "creation time:" value and attaches it to each following valid "Shadow Copy
 * ID:" line. A failed or non-zero run marks the category as needing admin rights.
 */
#include "scanners/outside/snapshot_listing.h"

#include <cctype>

#include "base/tool_output.h"
#include "platform/utf8.h"
#include "scan/path_helpers.h"

namespace kelpa {
namespace {

// vssadmin answers within seconds; a run still going after this is given up and counts as failed.
constexpr uint64_t kListTimeoutMs = 120'000;
constexpr std::string_view kCreationLabel = "creation time:";
constexpr std::string_view kIdLabel = "Shadow Copy ID:";

std::string restore_point_name(const std::string& date) {
  // An empty date gives the bare "Restore Point"; otherwise the date is appended after a
  // separator.
  return date.empty() ? "Restore Point" : "Restore Point \xE2\x80\x94 " + date;
}

}  // namespace

std::string vssadmin_path(const platform::Environment& env) {
  // An unset or empty SystemRoot falls back to C:\Windows.
  return non_empty_var(env, "SystemRoot").value_or("C:\\Windows") + "\\System32\\vssadmin.exe";
}

bool is_valid_snapshot_id(std::string_view id) {
  // Exactly 38 characters: braces around 36 characters that are all hex digits or dashes, with
  // exactly four dashes.
  if (id.size() != 38 || id.front() != '{' || id.back() != '}') return false;
  int dashes = 0;
  for (char c : id.substr(1, 36)) {
    if (c == '-') {
      ++dashes;
    } else if (!std::isxdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return dashes == 4;
}

std::vector<Snapshot> parse_snapshot_listing(std::string_view output) {
  std::vector<Snapshot> snapshots;
  std::string date;
  for (auto raw : output_lines(output)) {
    auto line = trim_space(raw);
    // The creation label may sit anywhere in the line, but the id label must start it. A date
    // carries over to every later id until the next creation line, and ids seen before any date
    // get an empty one.
    if (auto at = line.find(kCreationLabel); at != std::string_view::npos) {
      date = std::string(trim_space(line.substr(at + kCreationLabel.size())));
    } else if (line.starts_with(kIdLabel)) {
      auto id = trim_space(line.substr(kIdLabel.size()));
      if (is_valid_snapshot_id(id)) snapshots.push_back({std::string(id), restore_point_name(date), date, 0});
    }
  }
  return snapshots;
}

SnapshotsCategory list_snapshots(const platform::Platform& platform) {
  SnapshotsCategory category;
  auto run = platform.processes.run(vssadmin_path(platform.env), {"list", "shadows"}, kListTimeoutMs);
  if (!run || run->exit_code != 0) {
    category.requires_admin = true;
    return category;
  }
  // Output is made valid UTF-8 before parsing; supported is set only on a clean run.
  category.items = parse_snapshot_listing(platform::to_valid_utf8(run->out));
  category.supported = true;
  return category;
}

}  // namespace kelpa
