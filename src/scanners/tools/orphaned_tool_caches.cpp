#include "scanners/tools/orphaned_tool_caches.h"

#include "base/backslashed.h"
#include "base/win_path.h"
#include "scan/orderings.h"
#include "scan/walkers.h"
#include "scanners/catalog.h"
#include "scanners/outside/outside_tool.h"

namespace kelpa {

ScanCategory scan_orphaned_caches(const platform::Platform& platform, std::string_view home, ProgressContext& context) {
  ScanCategory category;
  for (const auto& row : ORPHANED_TOOL_CACHES) {
    if (context.cancelled()) break;
    const std::string folder = win_path::join(home, row.folder);
    auto meta = platform.fs.metadata(folder, true);
    if (!meta || !meta->is_directory()) continue;
    if (program_installed(platform.processes, row.command)) continue;
    uint64_t size = dir_size_with_progress(platform, folder, context, 0, false).bytes;
    if (size == 0) continue;
    std::optional<std::string> explanation;
    if (auto text = item_description(row.display_name)) explanation = std::string(*text);
    category.items.push_back({std::string(row.display_name),
                              folder,
                              size,
                              {{backslashed(row.folder), folder, size, "directory", "confirmed"}},
                              explanation,
                              row.reclaim});
  }
  sort_items_by_size(category.items);
  for (const auto& item : category.items) category.size += item.size;
  return category;
}

}  // namespace kelpa
