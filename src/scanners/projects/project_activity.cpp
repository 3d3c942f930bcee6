/*
 * Estimates when a project was last touched from its git HEAD and index times and a shallow,
 * budgeted walk of its files, and turns an idle span into a readable label. The walk's budget is
 * passed by reference through every level, so one large folder can use it up for the rest of the
 * walk.
 */
#include "scanners/projects/project_activity.h"

#include <algorithm>
#include <vector>

#include "base/win_path.h"

namespace kelpa {
namespace {

bool left_out(std::string_view name) {
  return name.starts_with('.') || name == "venv" || name == "target" || name == "vendor" || name == "node_modules";
}

uint64_t mtime_of(const platform::FileSystem& fs, std::string_view path) {
  auto meta = fs.metadata(path, true);
  return meta ? meta->mtime : 0;
}

}  // namespace

std::string idle_age_label(uint64_t seconds) {
  // The thresholds are 60, 365 and 730 days; 90 days is 7,776,000 seconds, which divided by a
  // 30-day month gives "3 months".
  if (seconds < 5'184'000) return std::to_string(seconds / 86'400) + " days";
  if (seconds < 31'536'000) return std::to_string(seconds / 2'592'000) + " months";
  if (seconds < 63'072'000) return "1 year";
  return std::to_string(seconds / 31'536'000) + " years";
}

uint64_t newest_source_mtime(const platform::FileSystem& fs, std::string_view folder, uint32_t depth,
                             uint32_t& budget) {
  if (depth == kActivityDepth || budget == 0) return 0;
  std::vector<platform::DirEntry> entries;
  // A folder that cannot be listed adds nothing.
  if (fs.list_dir(folder, [&](const platform::DirEntry& entry) { entries.push_back(entry); })) return 0;
  uint64_t newest = 0;
  for (const auto& entry : entries) {
    if (budget == 0) break;
    // Counted before the skip test, so left-out names and links spend budget too.
    --budget;
    if (left_out(entry.name) || entry.is_name_surrogate()) continue;
    if (entry.is_directory()) {
      newest = std::max(newest, newest_source_mtime(fs, win_path::join(folder, entry.name), depth + 1, budget));
    } else if (entry.attributes & platform::kAttrReparsePoint) {
      // Only a reparse point's own listing time may differ from what it leads to.
      newest = std::max(newest, mtime_of(fs, win_path::join(folder, entry.name)));
    } else {
      newest = std::max(newest, entry.mtime);
    }
  }
  return newest;
}

uint64_t last_activity(const platform::FileSystem& fs, std::string_view project) {
  uint32_t budget = kActivityBudget;
  return std::max({mtime_of(fs, win_path::join(project, ".git/HEAD")),
                   mtime_of(fs, win_path::join(project, ".git/index")), newest_source_mtime(fs, project, 0, budget)});
}

}  // namespace kelpa
