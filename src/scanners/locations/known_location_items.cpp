#include "scanners/locations/known_location_items.h"

#include <algorithm>

#include "base/win_path.h"
#include "platform/text_case.h"
#include "scan/orderings.h"
#include "scan/walkers.h"
#include "scanners/described_item.h"
#include "scanners/locations/folder_parts.h"
#include "scanners/locations/maven_local_artifacts.h"
#include "scanners/locations/nested_candidates.h"
#include "scanners/locations/recent_change.h"

namespace kelpa {
namespace {

bool is_named(const CacheLocation& row, std::string_view name) {
  return std::any_of(row.names.begin(), row.names.end(),
                     [&](const std::string& named) { return win_path::paths_equal(named, name); });
}

// The sub-items without the folders of `left_out` below them: a sub-item that holds one is offered
// as its parts around them, each named by its place below the row's folder.
void leave_out(const platform::Platform& platform, const CacheLocation& row, std::vector<SubItem>& sub_items,
               const std::vector<std::string>& left_out, ProgressContext& context, bool skip) {
  if (left_out.empty()) return;
  std::vector<SubItem> kept;
  for (auto& sub_item : sub_items) {
    auto inside = [&](const std::string& out) { return win_path::starts_with_components(out, sub_item.path); };
    if (std::none_of(left_out.begin(), left_out.end(), inside)) {
      kept.push_back(std::move(sub_item));
      continue;
    }
    if (std::any_of(left_out.begin(), left_out.end(),
                    [&](const std::string& out) { return win_path::paths_equal(out, sub_item.path); })) {
      continue;
    }
    for (const auto& part : parts_around(platform.fs, sub_item.path, left_out)) {
      auto row_part = sub_item_for_path(platform, part, context, skip);
      if (!row_part) continue;
      row_part->name = part.substr(std::min(part.size(), row.path.size() + 1));
      kept.push_back(std::move(*row_part));
    }
  }
  sort_sub_items_by_size(kept);
  sub_items = std::move(kept);
}

// Whether a child was written at or after `since`, by the times its measuring walk saw. A child
// holding a folder that walk left out (a skip name) is walked again for its times, and an unfinished
// walk tells nothing, so neither counts as settled on what was not seen.
bool written_since(const platform::FileSystem& fs, const SubItem& item,
                   const std::unordered_map<std::string, uint64_t>& last_written, uint64_t since,
                   ProgressContext& context) {
  auto seen = last_written.find(item.path);
  if (context.cancelled() || seen == last_written.end() || seen->second >= since) return true;
  return item.holds_unmeasured && changed_since(fs, item.path, since, context);
}

// The entries the row names inside each sub-item that is a folder, as their listings spell them;
// Windows reads a name in any letter case. A link stays whole: its parts would be reached through it.
std::vector<std::string> named_grandchildren(const platform::FileSystem& fs, const CacheLocation& row,
                                             const std::vector<SubItem>& sub_items) {
  std::vector<std::string> found;
  for (const auto& sub_item : sub_items) {
    auto meta = fs.metadata(sub_item.path, false);
    if (!meta || !meta->is_directory() || meta->is_name_surrogate()) continue;
    fs.list_dir(sub_item.path, [&](const platform::DirEntry& entry) {
      std::string name = unicode_lower(entry.name);
      if (std::any_of(row.names.begin(), row.names.end(),
                      [&](const std::string& named) { return unicode_lower(named) == name; })) {
        found.push_back(win_path::join(sub_item.path, entry.name));
      }
    });
  }
  return found;
}

// What the row offers of its folder's children, as its table names it.
void keep_offered(const platform::Platform& platform, const CacheLocation& row, MeasuredChildren& measured,
                  ProgressContext& context, bool skip) {
  std::vector<SubItem>& sub_items = measured.rows;
  switch (row.offer) {
    case Offer::EveryChild: return;
    case Offer::NamedChildren:
      std::erase_if(sub_items, [&](const SubItem& item) { return !is_named(row, item.name); });
      return;
    case Offer::AllButNamed:
      std::erase_if(sub_items, [&](const SubItem& item) { return is_named(row, item.name); });
      return;
    case Offer::SettledChildren: {
      uint64_t now = platform.clock.wall_seconds();
      uint64_t since = now > kSettledSeconds ? now - kSettledSeconds : 0;
      std::erase_if(sub_items, [&](const SubItem& item) {
        return written_since(platform.fs, item, measured.last_written, since, context);
      });
      return;
    }
    case Offer::AllButNamedGrandchildren:
      leave_out(platform, row, sub_items, named_grandchildren(platform.fs, row, sub_items), context, skip);
      return;
    case Offer::RemoteDownloads:
      leave_out(platform, row, sub_items, maven_artifacts_from_no_remote(platform.fs, row.path, context), context,
                skip);
      return;
  }
}

}  // namespace

ScanCategory measure_locations(const platform::Platform& platform, const std::vector<CacheLocation>& rows,
                               ProgressContext& context, bool skip_node_modules, NestedRows nested) {
  ScanCategory category;
  std::vector<std::string> paths;
  for (const auto& row : rows) paths.push_back(row.path);
  auto measured = dirs_size_checked(platform, paths, context, skip_node_modules);
  for (size_t at = 0; at < rows.size(); ++at) {
    const CacheLocation& row = rows[at];
    auto& [size, sub_items, _] = measured[at];
    if (nested == NestedRows::CountedOnce) drop_nested_candidates(sub_items, rows, row);
    if (nested == NestedRows::CountedOnce || row.offer != Offer::EveryChild) {
      keep_offered(platform, row, measured[at], context, skip_node_modules);
      size = 0;
      for (const auto& sub_item : sub_items) size += sub_item.size;
    }
    if (size == 0) continue;
    category.size += size;
    category.items.push_back(described_item(row.name, row.path, size, std::move(sub_items), row.reclaim));
  }
  return category;
}

}  // namespace kelpa
