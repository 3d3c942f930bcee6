// Files with several names (hard links) that a scan's walks meet, and the rule that counts their
// bytes as a clean frees them. A clean frees a file's bytes only with its last name, so once the
// rows are settled each row shows what cleaning it alone frees:
//   - a file whose every name lies inside one offered row counts in that row, once;
//   - a file whose names lie in several offered rows counts in none of them: its bytes are shared
//     bytes, named on the items of those rows (ScanItem::shared, one entry per set of rows), that a
//     clean of all those rows together frees;
//   - a file with a name outside every offered row (in a folder no row holds, or kept) frees
//     nothing and counts in no row.
// A row is an item's sub-item, or the item itself when it has none. A row this rule leaves with
// nothing to free and no shared bytes gives no offer, and a list that was shown largest first is
// put in that order again by the sizes it now shows. Two idle projects whose node_modules are hard
// links into the pnpm store, 10 MB of files:
//   store and both projects offered  => 0 in each row, 10 MB shared by the three
//   both projects, the store kept    => no row (each had only those files)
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
  // The same of a file as a listing or a metadata read told it: its identity is looked up only
  // where the call did not tell it.
  void note(const platform::FileSystem& fs, const platform::FileMeta& file, uint64_t bytes, std::string_view path);
  // Takes off the rows, their items and categories what the rule above leaves out, names the shared
  // bytes and drops the rows left empty. `kept` tells a name on the Keep List: its row already
  // counts without it.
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
