/*
 * Measures folders and single paths for the scanners and turns them into rows the view can offer.
 * dirs_size_checked lists each location's direct children and sizes files at once from their
 * listing entries. It gathers every child folder for one shared walk_folders call, writes the
 * walked sizes back into the rows, then drops empty folders, totals each location and sorts its
 * rows. The single-location helper funnels into dirs_size_checked, and the single-path helpers
 * into path_size_walked; files with several names go to the scan's shared linked-file record when
 * the context shares walks.
 */
#include "scan/walkers.h"

#include <algorithm>

#include "base/win_path.h"
#include "platform/utf8.h"
#include "scan/orderings.h"
#include "scan/shared_walks.h"
#include "scan/size_rules.h"

namespace kelpa {
namespace {

SubItem make_row(std::string_view name, std::string_view path, std::string type, uint64_t size, MeasureRules rules) {
  return SubItem{platform::to_valid_utf8(name), std::string(path), size, std::move(type), {}, rules};
}

// A mount point leads to another place: nothing behind it is measured or offered.
bool is_mount_point(const platform::FileSystem& fs, std::string_view path) {
  auto own = fs.metadata(path, false);
  return own && own->is_mount_point();
}

// A file with other names counts as the scan's last pass settles it (scan/linked_files.h).
void note_linked(const platform::Platform& platform, ProgressContext& context, const platform::FileMeta& file,
                 uint64_t size, std::string_view path) {
  // Without shared walks, or for a file with one name, the size counts as it is.
  if (file.links > 1 && context.shared_walks()) {
    context.shared_walks()->linked_files().note(platform.fs, file, size, path);
  }
}

}  // namespace

SizeAndFiles dir_size_with_progress(const platform::Platform& platform, std::string_view folder,
                                    ProgressContext& context, uint32_t depth, bool skip_node_modules) {
  return walk_folder(platform, folder, depth, WalkSettings{&context, skip_node_modules});
}

uint64_t dir_size_on_disk(const platform::Platform& platform, std::string_view folder, uint32_t depth) {
  return walk_folder(platform, folder, depth, WalkSettings{}).bytes;
}

std::vector<MeasuredChildren> dirs_size_checked(const platform::Platform& platform,
                                                const std::vector<std::string>& locations, ProgressContext& context,
                                                bool skip_node_modules, bool whole_depth, const ChildRows& asked) {
  // One entry per location in input order, so a skipped location leaves an empty entry rather than
  // shifting the others.
  std::vector<MeasuredChildren> results(locations.size());
  // Rows stay in listing order until the sort, so equal sizes keep it. The child folders of every
  // location are sized together in one walk, each as a pass of its own: one walk keeps its helpers
  // busy where a walk per location would start and drain them again for each.
  std::vector<std::string> folders;
  // The i-th walk answer belongs to folder_rows[i]: the location and the row it fills.
  std::vector<std::pair<size_t, size_t>> folder_rows;  // location, row
  const MeasureRules rules{skip_node_modules, whole_depth};
  for (size_t at = 0; at < locations.size(); ++at) {
    const std::string& location = locations[at];
    // Missing locations and mount points are skipped, and once the scan is cancelled every
    // remaining location is skipped too.
    if (!platform.fs.metadata(location, true) || is_mount_point(platform.fs, location)) continue;
    if (context.cancelled()) continue;
    std::vector<platform::DirEntry> entries;
    // A listing failure is reported to the context and leaves that location with no rows.
    auto failure = platform.fs.list_dir(location, [&](const platform::DirEntry& entry) { entries.push_back(entry); });
    context.note_listing(failure);
    if (failure) continue;
    auto& rows = results[at].rows;
    auto& last_written = results[at].last_written;
    for (const auto& entry : entries) {
      if (entry.is_name_surrogate()) continue;
      std::string path = win_path::join(location, entry.name);
      // When is_row is given, only the names it accepts become rows; unofferable paths and paths
      // in opened are dropped as well.
      if (asked.is_row && !asked.is_row(at, entry.name)) continue;
      if (!context.offerable(path) || std::find(asked.opened.begin(), asked.opened.end(), path) != asked.opened.end()) {
        continue;
      }
      report_scan_progress(context, path, 0);
      if (entry.is_directory()) {
        if (skip_node_modules && is_skip_name(entry.name)) continue;
        if (!is_not_in_use(platform, path)) continue;
        // The folder's row starts at 0 bytes; its index is kept so the walk's answer can fill it
        // in later.
        folder_rows.emplace_back(at, rows.size());
        rows.push_back(make_row(entry.name, path, "directory", 0, rules));
        last_written[path] = entry.mtime;
        folders.push_back(std::move(path));
      } else {
        if (!is_not_in_use(platform, path)) continue;
        // A file needs no walk: its size comes from the listing's length and allocated size.
        uint64_t size = file_size_on_disk(platform.fs, path, entry.length, entry.allocated);
        note_linked(platform, context, entry, size, path);
        report_scan_progress(context, path, size);
        rows.push_back(make_row(entry.name, path, "file", size, rules));
        last_written[path] = entry.mtime;
      }
    }
  }
  WalkSettings settings{&context, skip_node_modules};
  settings.whole_depth = whole_depth;
  // Each walked folder is watched as its location's flag in asked.watched says, or unwatched past
  // the end of that list; listed folders are passed on with their location found through
  // folder_rows[folder.root].
  if (asked.each_folder) {
    for (const auto& [location, _] : folder_rows) {
      settings.watched.push_back(location < asked.watched.size() && asked.watched[location]);
    }
    settings.each_folder = [&](const ListedFolder& folder) {
      asked.each_folder(folder_rows[folder.root].first, folder);
    };
  }
  // One walk from depth 0 over every child folder of every location; its answers come back in the
  // order of folders.
  auto sizes = walk_folders(platform, folders, 0, settings);
  for (size_t i = 0; i < sizes.size(); ++i) {
    MeasuredChildren& location = results[folder_rows[i].first];
    SubItem& row = location.rows[folder_rows[i].second];
    row.size = sizes[i].bytes;
    row.holds_unmeasured = sizes[i].holds_skipped;
    // The row's last-written time becomes the newer of its own entry time and the newest time the
    // walk saw below it.
    uint64_t& written = location.last_written[row.path];
    written = std::max(written, sizes[i].newest);
  }
  for (auto& [total, rows, _] : results) {
    // Only folders that measured 0 bytes are dropped; files of 0 bytes stay, and the total is
    // summed after the drop.
    std::erase_if(rows, [](const SubItem& row) { return row.type == "directory" && row.size == 0; });
    for (const auto& row : rows) total += row.size;
    sort_sub_items_by_size(rows);
  }
  return results;
}

std::pair<uint64_t, std::vector<SubItem>> dir_size_checked(const platform::Platform& platform,
                                                           std::string_view location, ProgressContext& context,
                                                           bool skip_node_modules, bool whole_depth) {
  // results holds one entry per location, so front() of a one-location call always exists.
  auto measured = std::move(
      dirs_size_checked(platform, {std::string(location)}, context, skip_node_modules, whole_depth).front());
  return {measured.size, std::move(measured.rows)};
}

SizeAndFiles path_size_walked(const platform::Platform& platform, std::string_view path, ProgressContext& context,
                              bool skip_node_modules) {
  auto meta = platform.fs.metadata(path, true);
  if (!meta || is_mount_point(platform.fs, path)) return {};
  // A path in use measures as nothing, with no progress reported.
  if (!is_not_in_use(platform, path)) return {};
  report_scan_progress(context, path, 0);
  if (meta->is_directory()) return dir_size_with_progress(platform, path, context, 0, skip_node_modules);
  uint64_t size = file_size_on_disk(platform.fs, path, meta->length, meta->allocated);
  note_linked(platform, context, *meta, size, path);
  report_scan_progress(context, path, size);
  // A single file counts as one file of its on-disk bytes.
  return {size, 1};
}

uint64_t path_size_checked(const platform::Platform& platform, std::string_view path, ProgressContext& context,
                           bool skip_node_modules) {
  return path_size_walked(platform, path, context, skip_node_modules).bytes;
}

std::optional<SubItem> sub_item_for_path(const platform::Platform& platform, std::string_view path,
                                         ProgressContext& context, bool skip_node_modules) {
  // Measured first: only a path that holds something would have been a row.
  SizeAndFiles walked = path_size_walked(platform, path, context, skip_node_modules);
  // A path of 0 bytes, or one the context would not offer, gives no row, though measuring it
  // already reported progress.
  if (walked.bytes == 0 || !context.offerable(path)) return std::nullopt;
  auto meta = platform.fs.metadata(path, true);
  bool directory = meta && meta->is_directory();
  // When the path has no file-name part, the whole path serves as the row's name.
  SubItem row = make_row(win_path::file_name(path).value_or(path), path, directory ? "directory" : "file", walked.bytes,
                         MeasureRules{skip_node_modules, false});
  row.holds_unmeasured = walked.holds_skipped;
  return row;
}

}  // namespace kelpa
