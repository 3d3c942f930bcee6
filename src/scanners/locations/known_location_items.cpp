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
#include "scanners/locations/nuget_local_packages.h"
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

// Windows reads a name in any letter case, and a listing spells it as it was made.
bool is_named_in_any_case(const CacheLocation& row, std::string_view name) {
  return std::any_of(row.names.begin(), row.names.end(),
                     [&](const std::string& named) { return same_name_in_any_case(named, name); });
}

// The folders at the top of the row's folder that hold an entry the row names. A link stays whole:
// its parts would be reached through it.
std::vector<std::string> holders_of_named(const platform::FileSystem& fs, const CacheLocation& row) {
  std::vector<std::string> holders;
  fs.list_dir(row.path, [&](const platform::DirEntry& child) {
    if (!child.is_directory() || child.is_name_surrogate()) return;
    std::string path = win_path::join(row.path, child.name);
    bool holds = false;
    fs.list_dir(path, [&](const platform::DirEntry& entry) { holds = holds || is_named_in_any_case(row, entry.name); });
    if (holds) holders.push_back(std::move(path));
  });
  return holders;
}

// A holder's measured children but the named ones, as parts of the row's offer named by their place
// below the row's folder.
void add_parts(const CacheLocation& row, MeasuredChildren& holder, std::vector<SubItem>& sub_items) {
  for (auto& part : holder.rows) {
    if (part.size == 0 || is_named_in_any_case(row, part.name)) continue;
    part.name = part.path.substr(std::min(part.path.size(), row.path.size() + 1));
    sub_items.push_back(std::move(part));
  }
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
    case Offer::AllButNamedGrandchildren: return;  // cut as it was measured
    case Offer::RemoteDownloads:
      leave_out(platform, row, sub_items, maven_artifacts_from_no_remote(platform.fs, row.path, context), context,
                skip);
      return;
    case Offer::FeedPackages:
      leave_out(platform, row, sub_items, nuget_packages_from_no_feed(platform.fs, row.path, context), context, skip);
      return;
  }
}

}  // namespace

ScanCategory measure_locations(const platform::Platform& platform, const std::vector<CacheLocation>& rows,
                               ProgressContext& context, bool skip_node_modules, NestedRows nested) {
  ScanCategory category;
  std::vector<std::string> paths;
  for (const auto& row : rows) paths.push_back(row.path);
  // A row that leaves out entries below its children measures the children holding them by their
  // parts, in the same walk as every other row: sizing them whole first would walk them twice.
  std::vector<std::string> opened;
  std::vector<std::vector<size_t>> opened_of(rows.size());
  for (size_t at = 0; at < rows.size(); ++at) {
    if (rows[at].offer != Offer::AllButNamedGrandchildren || context.cancelled()) continue;
    for (auto& holder : holders_of_named(platform.fs, rows[at])) {
      opened_of[at].push_back(paths.size());
      paths.push_back(holder);
      opened.push_back(std::move(holder));
    }
  }
  auto measured = dirs_size_checked(platform, paths, context, skip_node_modules, false, opened);
  for (size_t at = 0; at < rows.size(); ++at) {
    const CacheLocation& row = rows[at];
    auto& [size, sub_items, _] = measured[at];
    if (!opened_of[at].empty()) {
      for (size_t holder : opened_of[at]) add_parts(row, measured[holder], sub_items);
      sort_sub_items_by_size(sub_items);
    }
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
