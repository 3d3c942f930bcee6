/*
 * Lists and deletes volume shadow copies by running vssadmin from the Windows folder, with a
 * time-out on each run. A listing is parsed line by line into snapshots that carry the most recent
 * creation time seen. Deletion first checks every id, then runs the tool once per id and records
 * each failure under its pseudo-path while the remaining ids are still tried.
 */
#include "clean/snapshots.h"

#include <cctype>

#include "clean/tool_output.h"
#include "platform/utf8.h"
#include "scan/path_helpers.h"

namespace kelpa {
namespace {

// vssadmin answers within seconds; a run still going after these is given up and counts as failed.
constexpr uint64_t kListTimeoutMs = 120'000;
constexpr uint64_t kDeleteTimeoutMs = 300'000;
constexpr std::string_view kCreationLabel = "creation time:";
constexpr std::string_view kIdLabel = "Shadow Copy ID:";

// By its full path, so that no program of the same name earlier in the search order is run.
std::string vssadmin_path(const platform::Environment& env) {
  return non_empty_var(env, "SystemRoot").value_or("C:\\Windows") + "\\System32\\vssadmin.exe";
}

std::string restore_point_name(const std::string& date) {
  return date.empty() ? "Restore Point" : "Restore Point \xE2\x80\x94 " + date;
}

}  // namespace

bool is_valid_snapshot_id(std::string_view id) {
  // A valid id is 38 bytes: the two braces plus 36 inside, of which exactly four are dashes and
  // the rest hexadecimal digits. The header's example has 8+4+4+4+12 = 32 digits and 4 dashes.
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
    // The creation label may sit anywhere in a line, and its date is kept for every id that
    // follows until the next such line. An id that comes before any creation line gets an empty
    // date and the plain name.
    if (auto at = line.find(kCreationLabel); at != std::string_view::npos) {
      date = std::string(trim_space(line.substr(at + kCreationLabel.size())));
    } else if (line.starts_with(kIdLabel)) {
      auto id = trim_space(line.substr(kIdLabel.size()));
      if (is_valid_snapshot_id(id)) snapshots.push_back({std::string(id), restore_point_name(date), date, 0});
    }
  }
  return snapshots;
}

SnapshotsCategory list_snapshots(platform::Platform& platform) {
  SnapshotsCategory category;
  auto run = platform.processes.run(vssadmin_path(platform.env), {"list", "shadows"}, kListTimeoutMs);
  // A run that fails to start or exits non-zero is reported as needing administrator rights, and
  // supported stays false.
  if (!run || run->exit_code != 0) {
    category.requires_admin = true;
    return category;
  }
  category.items = parse_snapshot_listing(platform::to_valid_utf8(run->out));
  category.supported = true;
  return category;
}

Expected<CleanResult> delete_snapshots(platform::Platform& platform, const std::vector<std::string>& ids) {
  for (const auto& id : ids) {
    if (!is_valid_snapshot_id(id)) return Error{"Invalid snapshot id: " + id};
  }
  CleanResult result;
  std::string program = vssadmin_path(platform.env);
  for (const auto& id : ids) {
    auto run = platform.processes.run(program, {"delete", "shadows", "/Shadow=" + id, "/Quiet"}, kDeleteTimeoutMs);
    if (run && run->exit_code == 0) continue;
    std::string error = "The shadow-copy tool could not be run, or did not finish in time.";
    if (run) {
      std::string err = platform::to_valid_utf8(run->err);
      std::string out = platform::to_valid_utf8(run->out);
      // Standard error is used when it has text after trimming; otherwise standard output is used.
      error = trim_space(err).empty() ? trim_space(out) : trim_space(err);
    }
    result.errors.push_back({"snapshot://" + id, std::move(error)});
  }
  result.success = result.errors.empty();
  return result;
}

}  // namespace kelpa
