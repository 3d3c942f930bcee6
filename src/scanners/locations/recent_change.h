// Whether a tool's folder shows use: a tool writes its logs, locks, journals and new downloads
// there whenever it runs, whatever started it.
//   ".gradle" whose daemon log was written yesterday, since = a month ago => true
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
