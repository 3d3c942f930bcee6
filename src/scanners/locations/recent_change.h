// Whether anything in a tree was written lately, for a tree no measuring walk listed whole (one that
// left its ".git" and "node_modules" folders out): a look of its own, on one thread, that ends at
// the first recent entry.
//   "Temp\npm-1234" whose node_modules\.package-lock.json was written an hour ago, since = a day ago
//     => true
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/file_system.h"
#include "scan/progress.h"

namespace kelpa {

// True when `folder` itself, or a file or folder anywhere below it (16 levels at most, links never
// entered), was modified at or after `since`. A walk the cancel flag cuts short answers true too,
// so an unfinished look never counts as a long-unused folder.
bool changed_since(const platform::FileSystem& fs, std::string_view folder, uint64_t since, ProgressContext& context);

}  // namespace kelpa
