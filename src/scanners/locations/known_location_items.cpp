#include "scanners/locations/known_location_items.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "base/win_path.h"
#include "platform/text_case.h"
#include "scan/folder_walk.h"
#include "scan/orderings.h"
#include "scan/size_rules.h"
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

// One part of a sub-item cut around left-out folders, from what the measuring walk listed: a folder
// by its tree's figures, a file by its listing entry. A link, or a folder whose figures the walk
// cannot give, is measured on its own.
std::optional<SubItem> part_row(const platform::Platform& platform, const std::string& path,
                                const platform::DirEntry& entry, const ListedTree& listed, ProgressContext& context,
                                bool skip) {
  std::optional<SizeAndFiles> size;
  if (!entry.is_name_surrogate()) {
    if (!entry.is_directory()) {
      size = SizeAndFiles{file_size_on_disk(platform.fs, path, entry.length, entry.allocated), 1};
    } else {
      size = listed.measure(path);
    }
  }
  if (!size) return sub_item_for_path(platform, path, context, skip);
  if (size->bytes == 0 || !is_not_in_use(platform, path) || !context.offerable(path)) return std::nullopt;
  SubItem row{
      entry.name, path, size->bytes, entry.is_directory() ? "directory" : "file", {}, MeasureRules{skip, false}};
  row.holds_unmeasured = size->holds_skipped;
  return row;
}

// The sub-items without the folders of `left_out` below them: a sub-item that holds one is offered
// as its parts around them, each named by its place below the row's folder.
void leave_out(const platform::Platform& platform, const CacheLocation& row, std::vector<SubItem>& sub_items,
               const std::vector<std::string>& left_out, const ListedTree& listed, ProgressContext& context,
               bool skip) {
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
    visit_around(platform.fs, sub_item.path, left_out,
                 [&](std::string path, const platform::DirEntry& entry, AroundKind kind) {
                   if (kind != AroundKind::Part) return;
                   auto part = part_row(platform, path, entry, listed, context, skip);
                   if (!part) return;
                   part->name = path.substr(std::min(path.size(), row.path.size() + 1));
                   kept.push_back(std::move(*part));
                 });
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

// A holder's measured children (the named ones were left out of the walk), as parts of the row's
// offer named by their place below the row's folder.
void add_parts(const CacheLocation& row, MeasuredChildren& holder, std::vector<SubItem>& sub_items) {
  for (auto& part : holder.rows) {
    if (part.size == 0) continue;
    part.name = part.path.substr(std::min(part.path.size(), row.path.size() + 1));
    sub_items.push_back(std::move(part));
  }
}

// Which children of a row's folder, or of a folder it opens (`holder`), are measured at all.
bool measures_child(const CacheLocation& row, bool holder, std::string_view name) {
  if (holder) return !is_named_in_any_case(row, name);
  switch (row.offer) {
    case Offer::NamedChildren: return is_named(row, name);
    case Offer::AllButNamed: return !is_named(row, name);
    default: return true;
  }
}

// What the measuring walk tells of a Maven repository: the version folders from no remote, and
// every folder's figures, so that the children holding such folders are cut into parts without
// another walk.
struct RepositoryWalk {
  ListedTree listed;
  std::mutex mutex;
  std::vector<std::string> from_no_remote;
};

// What the row offers of its folder's children, as its table names it; the children a narrowed row
// leaves out were never measured.
void keep_offered(const platform::Platform& platform, const CacheLocation& row, MeasuredChildren& measured,
                  RepositoryWalk& repository, ProgressContext& context, bool skip) {
  std::vector<SubItem>& sub_items = measured.rows;
  switch (row.offer) {
    case Offer::EveryChild:
    case Offer::NamedChildren:
    case Offer::AllButNamed:
    case Offer::AllButNamedGrandchildren: return;
    case Offer::SettledChildren: {
      uint64_t now = platform.clock.wall_seconds();
      uint64_t since = now > kSettledSeconds ? now - kSettledSeconds : 0;
      std::erase_if(sub_items, [&](const SubItem& item) {
        return written_since(platform.fs, item, measured.last_written, since, context);
      });
      return;
    }
    case Offer::RemoteDownloads:
      leave_out(platform, row, sub_items, repository.from_no_remote, repository.listed, context, skip);
      return;
    case Offer::FeedPackages:
      // The walk kept no folder figures for this row: each part around a package is measured alone.
      leave_out(platform, row, sub_items, nuget_packages_from_no_feed(platform.fs, row.path, context), ListedTree{},
                context, skip);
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
  std::vector<size_t> row_of(paths.size());
  for (size_t at = 0; at < rows.size(); ++at) {
    row_of[at] = at;
    for (size_t holder : opened_of[at]) row_of[holder] = at;
  }
  std::vector<RepositoryWalk> repositories(rows.size());
  ChildRows asked;
  asked.opened = std::move(opened);
  asked.is_row = [&](size_t at, std::string_view name) {
    return measures_child(rows[row_of[at]], at >= rows.size(), name);
  };
  for (const auto& row : rows) asked.watched.push_back(row.offer == Offer::RemoteDownloads);
  asked.each_folder = [&](size_t at, const ListedFolder& folder) {
    RepositoryWalk& repository = repositories[at];
    repository.listed.add(folder);
    // Version folders are looked for as deep below the row's folder as a walk of it would list.
    if (folder.depth + 1 > kMaxWalkDepth || !from_no_remote(*folder.open, *folder.files)) return;
    std::lock_guard lock(repository.mutex);
    repository.from_no_remote.emplace_back(folder.path);
  };
  auto measured = dirs_size_checked(platform, paths, context, skip_node_modules, false, asked);
  for (size_t at = 0; at < rows.size(); ++at) {
    const CacheLocation& row = rows[at];
    auto& [size, sub_items, _] = measured[at];
    if (!opened_of[at].empty()) {
      for (size_t holder : opened_of[at]) add_parts(row, measured[holder], sub_items);
      sort_sub_items_by_size(sub_items);
    }
    if (nested == NestedRows::CountedOnce) drop_nested_candidates(sub_items, rows, row);
    if (nested == NestedRows::CountedOnce || row.offer != Offer::EveryChild) {
      keep_offered(platform, row, measured[at], repositories[at], context, skip_node_modules);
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
