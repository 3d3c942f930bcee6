// Stale downloads: files in the Downloads folder that nobody has opened or changed for at least 90
// days, in three age bands. Files of 50 MiB and more belong to the large and old files instead.
//   a 3 MB file last touched 400 days ago => "Downloads not touched in 1-2 years (1 file)"
//   a 3 MB file last touched 89 days ago  => not listed
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "scan/progress.h"
#include "scan/records.h"

namespace kelpa {

struct AgeBucket {
  std::string_view label;
  uint64_t min_days;
  uint64_t max_days;  // the band holds ages below this many days
};

inline constexpr std::array<AgeBucket, 3> DOWNLOAD_AGE_BUCKETS = {{
    {"Downloads not touched in 3-12 months", 90, 365},
    {"Downloads not touched in 1-2 years", 365, 730},
    {"Downloads not touched in 2+ years", 730, std::numeric_limits<uint64_t>::max()},
}};

inline constexpr std::string_view kDownloadsExplanation =
    "Files in your Downloads folder you haven't opened in a long time, grouped by age. These are your own "
    "documents, not caches. Nothing here can be regenerated, so review before removing. Large downloads are "
    "listed separately under Large & Old Files.";

// The largest size on disk a download may have to be listed here (50 MiB is 52,428,800).
inline constexpr uint64_t kLargestDownload = 52'428'799;
inline constexpr uint32_t kDownloadFolderDepth = 16;

using DownloadBands = std::array<std::vector<SubItem>, DOWNLOAD_AGE_BUCKETS.size()>;

// The band index for an age in seconds; none below 90 days.
//   download_band(7'775'999) => nullopt    download_band(31'536'000) => 1
std::optional<size_t> download_band(uint64_t age_seconds);

// home\Downloads in its bands; `progress` gives the cancel flag and hears of entries left out by
// their names. Never fails.
ScanCategory scan_downloads(const platform::FileSystem& fs, std::string_view home, uint64_t now,
                            ProgressContext& progress);
// Adds one row to one band per qualifying file below `folder`.
void walk_downloads(const platform::FileSystem& fs, std::string_view folder, uint64_t now, uint32_t depth,
                    ProgressContext& pass, DownloadBands& bands);

}  // namespace kelpa
