#include "clean/snapshot_deletion.h"

#include "base/tool_output.h"
#include "platform/utf8.h"
#include "scanners/snapshot_listing.h"

namespace kelpa {
namespace {

// Deleting one copy takes seconds; a run still going after this is given up and counts as failed.
constexpr uint64_t kDeleteTimeoutMs = 300'000;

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
    std::string error;
    if (!run) {
      error = run.error().description;
    } else {
      std::string err = platform::to_valid_utf8(run->err);
      std::string out = platform::to_valid_utf8(run->out);
      error = trim_space(err).empty() ? trim_space(out) : trim_space(err);
    }
    result.errors.push_back({"snapshot://" + id, std::move(error)});
  }
  result.success = result.errors.empty();
  return result;
}

}  // namespace kelpa
