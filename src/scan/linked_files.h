// Files with several names (hard links) that a scan's walks meet, and the rule that counts their
// bytes as a clean frees them. A clean frees a file's bytes only with its last name, so once the
// rows are settled:
//   - a file whose every name lies inside the offered rows counts once, in the first row that
//     holds one of its names (categories in the answer's order, then items and their rows as
//     listed), and in no other row;
//   - a file with a name outside every offered row (in a folder no row holds, or kept) frees
//     nothing and counts in no row.
// A row is an item's sub-item, or the item itself when it has none. Two idle projects whose
// node_modules are hard links into the pnpm store, 10 MB of files:
//   store and both projects offered  => the first of the three rows 10 MB, the others 0
//   both projects, the store kept    => 0 and 0
//   a Temp file linked to a file in Documents => 0 in System Junk
// Only files whose names a listing counts are known here: the POSIX stand-in's listings tell each
// file's link count, Windows' find-file data does not, and there each file counts where it lies.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "scan/records.h"

namespace kelpa {

class LinkedFiles {
 public:
  // One name of a file that has `links` names and `bytes` on disk; any thread may call it, and a
  // name met twice counts once.
  void note(const platform::FileId& id, uint32_t links, uint64_t bytes, std::string_view path);
  // Looks up the file's identity itself: for walkers that hold only the listing entry.
  void note(const platform::FileSystem& fs, uint32_t links, uint64_t bytes, std::string_view path);
  // Takes off the rows, their items and categories what the rule above leaves out. `kept` tells a
  // name on the Keep List: its row already counts without it.
  void settle(ScanResults& results, const std::function<bool(std::string_view)>& kept) const;

 private:
  struct File {
    uint32_t links = 0;
    uint64_t bytes = 0;
    std::vector<std::string> names;
  };
  struct IdHash {
    size_t operator()(const platform::FileId& id) const { return std::hash<uint64_t>()(id.index * 31 + id.volume); }
  };

  mutable std::mutex mutex_;
  std::unordered_map<platform::FileId, File, IdHash> files_;
};

}  // namespace kelpa
