// A folder cut around some folders below it: the parts that hold none of them, and the entries on
// the way to them, so that the parts can be measured, offered or walked on their own.
//   "r" holding com\oracle\ojdbc8\19.3 (left out), com\oracle\ojdbc8\21.1, com\google and org
//   => parts r\com\google, r\com\oracle\ojdbc8\21.1, r\org (in listing order); on the way r\com,
//      r\com\oracle, r\com\oracle\ojdbc8; left out r\com\oracle\ojdbc8\19.3
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "scan/folder_walk.h"

namespace kelpa {

enum class AroundKind {
  Part,      // holds none of the left-out folders
  OnTheWay,  // a folder that leads to one of them
  LeftOut,
};

// Every entry of `folder`, in listing order, and for one that leads to a left-out folder (a real
// folder, never a link) its own entries, down to the left-out folders.
void visit_around(const platform::FileSystem& fs, std::string_view folder, const std::vector<std::string>& left_out,
                  const std::function<void(std::string path, const platform::DirEntry&, AroundKind)>& visit);

// The folders a walk listed below some folders, each with its own figures, so that a part of those
// trees is measured from them instead of being walked again. Any thread may add.
class ListedTree {
 public:
  void add(const ListedFolder& folder);
  // A folder's bytes, and whether it holds a folder the skip names left out, as a walk of it alone
  // counts them; nothing for a folder the walk did not list, or one below which the depth rule left
  // folders unread (a walk starting lower would read them).
  std::optional<SizeAndFiles> measure(const std::string& folder) const;

 private:
  struct Figures {
    uint64_t bytes = 0;
    bool holds_skipped = false;
    bool cut = false;
  };
  mutable std::mutex mutex_;
  // Put in order at the first measure, so that a folder's tree is one range: the walk's threads
  // only append, each add as short as the lock it holds.
  mutable std::vector<std::pair<std::string, Figures>> folders_;
  mutable bool ordered_ = true;
};

}  // namespace kelpa
