/*
 * Decides whether a tree was modified at or after `since` with an explicit stack of (path, depth)
 * pairs rather than recursion; the loop ends as soon as one recent entry is seen.
 */
#include "scanners/locations/recent_change.h"

#include <string>
#include <utility>
#include <vector>

#include "base/win_path.h"
#include "scan/folder_walk.h"

namespace kelpa {

bool changed_since(const platform::FileSystem& fs, std::string_view folder, uint64_t since, ProgressContext& context) {
  auto meta = fs.metadata(folder, true);
  if (meta && meta->mtime >= since) return true;
  std::vector<std::pair<std::string, uint32_t>> pending = {{std::string(folder), 0}};
  bool changed = false;
  while (!pending.empty() && !changed) {
    if (context.cancelled()) return true;
    auto [path, depth] = std::move(pending.back());
    pending.pop_back();
    fs.list_dir(path, [&](const platform::DirEntry& entry) {
      // Once changed is set, the rest of the current listing is ignored; name surrogates are
      // neither judged nor entered.
      if (changed || entry.is_name_surrogate()) return;
      changed = entry.mtime >= since;
      if (entry.is_directory() && depth < kMaxWalkDepth)
        pending.emplace_back(win_path::join(path, entry.name), depth + 1);
    });
  }
  return changed;
}

}  // namespace kelpa
