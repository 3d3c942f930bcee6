#include "clean/snapshot_deletion.h"

#include "base/tool_output.h"
#include "platform/utf8.h"
#include "scanners/outside/snapshot_listing.h"

namespace kelpa {
namespace {

// Deleting one copy takes seconds; a run still going after this is given up and counts as failed.
constexpr uint64_t kDeleteTimeoutMs = 300'000;

// The tool's own words when it gave any (standard error first), else the system's, else a plain
// statement: a failure is never shown without saying what happened.
std::string deletion_failure_text(const Expected<platform::ProcessOutput, platform::IoError>& run) {
  if (!run) {
    std::string reason(trim_space(run.error().description));
    return reason.empty() ? "vssadmin could not be started, so this restore point was not deleted." : reason;
  }
  std::string err = platform::to_valid_utf8(run->err);
  std::string out = platform::to_valid_utf8(run->out);
  std::string text(trim_space(err).empty() ? trim_space(out) : trim_space(err));
  if (!text.empty()) return text;
  return "vssadmin could not delete this restore point (exit code " + std::to_string(run->exit_code) + ").";
}

}  // namespace

Expected<CleanResult> delete_snapshots(const platform::Platform& platform, const std::vector<std::string>& ids) {
  for (const auto& id : ids) {
    if (!is_valid_snapshot_id(id)) return Error{"Invalid snapshot id: " + id};
  }
  CleanResult result;
  std::string program = vssadmin_path(platform.env);
  for (const auto& id : ids) {
    auto run = platform.processes.run(program, {"delete", "shadows", "/Shadow=" + id, "/Quiet"}, kDeleteTimeoutMs);
    if (run && run->exit_code == 0) continue;
    result.errors.push_back({"snapshot://" + id, deletion_failure_text(run)});
  }
  result.success = result.errors.empty();
  return result;
}

}  // namespace kelpa
