// A folder's entries gathered in listing order, for the recursive walks that visit each entry in
// turn and descend into sub-folders as they meet them, without holding a listing open meanwhile.
#pragma once

#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/progress.h"

namespace kelpa {

// Empty when the folder cannot be listed (or holds nothing).
inline std::vector<platform::DirEntry> list_entries(const platform::FileSystem& fs, std::string_view folder) {
  std::vector<platform::DirEntry> entries;
  fs.list_dir(folder, [&](const platform::DirEntry& entry) { entries.push_back(entry); });
  return entries;
}

// The same, telling the pass when the folder was refused.
inline std::vector<platform::DirEntry> list_entries(const platform::FileSystem& fs, std::string_view folder,
                                                    ProgressContext& pass) {
  std::vector<platform::DirEntry> entries;
  pass.note_listing(fs.list_dir(folder, [&](const platform::DirEntry& entry) { entries.push_back(entry); }));
  return entries;
}

}  // namespace kelpa
