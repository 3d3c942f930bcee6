/*
 * Walks the Downloads folder down to kDownloadFolderDepth levels and skips hidden names and links.
 * Each file is sorted into an age band by the later of its access and modification times. Every
 * band whose files total more than zero becomes one item, with its rows sorted by size.
 */
#include "scanners/user_files/downloads.h"

#include <algorithm>

#include "base/win_path.h"
#include "platform/utf8.h"
#include "scan/listing.h"
#include "scan/orderings.h"
#include "scan/size_rules.h"
#include "scanners/count_text.h"

namespace kelpa {
namespace {

constexpr uint64_t kSecondsPerDay = 86'400;

// A timestamp later than the scan clock counts as age zero rather than wrapping around.
uint64_t age_of(uint64_t now, uint64_t latest) { return latest > now ? 0 : now - latest; }

}  // namespace

std::optional<size_t> download_band(uint64_t age_seconds) {
  // Ages are floored to whole days, so 90,000 seconds counts as 1 day. Each band covers its
  // minimum day up to, but not including, its maximum day.
  uint64_t days_floor = age_seconds / kSecondsPerDay;
  for (size_t i = 0; i < DOWNLOAD_AGE_BUCKETS.size(); ++i) {
    const AgeBucket& bucket = DOWNLOAD_AGE_BUCKETS[i];
    if (days_floor >= bucket.min_days && days_floor < bucket.max_days) return i;
  }
  return std::nullopt;
}

void walk_downloads(const platform::FileSystem& fs, std::string_view folder, uint64_t now, uint32_t depth,
                    ProgressContext& pass, DownloadBands& bands) {
  // The Downloads folder itself is depth 0.
  if (depth > kDownloadFolderDepth || pass.cancelled()) return;
  for (const auto& entry : list_entries(fs, folder)) {
    if (entry.name.starts_with('.') || entry.is_name_surrogate()) continue;
    std::string path = win_path::join(folder, entry.name);
    if (entry.is_directory()) {
      // What such a folder holds could only be offered under its name.
      if (pass.offerable(path)) walk_downloads(fs, path, now, depth + 1, pass, bands);
      continue;
    }
    uint64_t size = file_size_on_disk(fs, path, entry.length, entry.allocated);
    // Files larger than kLargestDownload are left out of every band.
    if (size > kLargestDownload) continue;
    uint64_t latest = std::max(entry.atime, entry.mtime);
    // A file with neither an access time nor a modification time cannot be aged, so it is skipped.
    if (latest == 0) continue;
    auto band = download_band(age_of(now, latest));
    // Ages outside every band, and paths that cannot be offered, are skipped.
    if (!band || !pass.offerable(path)) continue;
    bands[*band].push_back(SubItem{entry.name, std::move(path), size, "file", {}});
  }
}

ScanCategory scan_downloads(const platform::FileSystem& fs, std::string_view home, uint64_t now,
                            ProgressContext& progress) {
  ScanCategory category;
  std::string folder = win_path::join(home, "Downloads");
  auto meta = fs.metadata(folder, true);
  if (!meta || !meta->is_directory() || progress.cancelled()) return category;
  DownloadBands bands;
  walk_downloads(fs, folder, now, 0, progress, bands);
  for (size_t i = 0; i < bands.size(); ++i) {
    auto& rows = bands[i];
    sort_sub_items_by_size(rows);
    uint64_t size = 0;
    for (const auto& row : rows) size += row.size;
    // Empty bands, and bands whose files all measure zero, add no item.
    if (size == 0) continue;
    // The item's name is the band's label followed by its file count in parentheses.
    std::string name = std::string(DOWNLOAD_AGE_BUCKETS[i].label) + " (" + count_text(rows.size(), "file") + ")";
    category.size += size;
    category.items.push_back(ScanItem{std::move(name), platform::to_valid_utf8(folder), size, std::move(rows),
                                      std::string(kDownloadsExplanation), Reclaim::Judgment});
  }
  return category;
}

}  // namespace kelpa
