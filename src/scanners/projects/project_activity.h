// How long a project has been left alone: the newest of its git HEAD and index times and of the
// files near its top, and the label a user reads for that time.
//   idle_age_label(59 * 86400 + 23 * 3600) => "59 days"
//   idle_age_label(60 * 86400)             => "2 months"
//   idle_age_label(729 * 86400)            => "1 year"
//   idle_age_label(730 * 86400)            => "2 years"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace kelpa {

// A project untouched for this long is idle.
inline constexpr uint64_t kIdleSeconds = 2'592'000;
// Listing entries one activity probe may look at, skipped ones included.
inline constexpr uint32_t kActivityBudget = 500;
// Files are looked at this many levels deep at most (the project's own files are level 1).
inline constexpr uint32_t kActivityDepth = 3;

std::string idle_age_label(uint64_t seconds);

// The newest modification time of a file up to three levels below `folder`, leaving out names
// starting with "." and "venv", "target", "vendor", "node_modules" and links; `budget` counts the
// entries looked at across the whole walk. 0 when none was found.
uint64_t newest_source_mtime(const platform::FileSystem& fs, std::string_view folder, uint32_t depth, uint32_t& budget);

// The newest of ".git/HEAD", ".git/index" and newest_source_mtime; 0 when nothing tells.
uint64_t last_activity(const platform::FileSystem& fs, std::string_view project);

}  // namespace kelpa
