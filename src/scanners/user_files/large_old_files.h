// Large and old files below the user's folders: files of at least 100 MiB whatever their age, and
// files from 50 MiB up to 100 MiB that nobody has opened or changed for more than 183 days.
//   a 120 MiB video touched yesterday      => largeFiles
//   a 60 MiB archive untouched for a year  => oldFiles
//   a 60 MiB archive opened last week      => neither
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "scan/progress.h"
#include "scan/records.h"

namespace kelpa {

inline constexpr uint64_t kLargeFileMinimum = 104'857'600;
inline constexpr uint64_t kOldFileMinimum = 52'428'800;
// 183 days are 15,811,200 seconds; an old file must be older than that.
inline constexpr uint64_t kOldFileAge = 15'811'201;
inline constexpr uint32_t kLargeOldMaxDepth = 4;

// Appends the large and old files below `root`, down to `max_depth` folders deep. Each folder
// entered is shown as progress; the walk stops at the next folder once the scan is cancelled.
void walk_large_old_files(const platform::FileSystem& fs, std::string_view root, uint64_t large_min, uint64_t now,
                          ProgressContext& progress, std::vector<FileEntry>& large, std::vector<FileEntry>& old,
                          uint32_t depth, uint32_t max_depth, bool skip_node_modules);

// Both lists across the roots in their order, largest first, each with its total. A file reached
// from two roots (one folder inside another, or a hard link) is listed once, as first found.
std::pair<FileCategory, FileCategory> scan_large_old_files(const platform::FileSystem& fs,
                                                           const std::vector<std::string>& roots, uint64_t now,
                                                           ProgressContext& progress, bool skip_node_modules);

}  // namespace kelpa
