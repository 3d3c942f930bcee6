// The one folder traversal behind every recursive sizer: folders are the work items, each listed
// once, every entry sized from what the listing already carries. With more than one thread the
// folders are shared out between workers that steal from each other.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/progress.h"

namespace kelpa {

// Folders deeper than this below the starting folder are not read.
inline constexpr uint32_t kMaxWalkDepth = 16;

// The folder names a walk told to skip them leaves out, byte for byte; files of these names count.
inline bool is_skip_name(std::string_view name) { return name == ".git" || name == "node_modules"; }

struct SizeAndFiles {
  uint64_t bytes = 0;
  uint32_t files = 0;
  bool flagged = false;            // some entry met WalkSettings::flag
  bool holds_mount_point = false;  // some folder below is a mount point (never entered)
  bool holds_skipped = false;      // some folder below was left out by WalkSettings::skip_node_modules
  // The latest modification time (Unix seconds) of any entry listed below the starting folder, links
  // left out; the starting folder's own time is its parent's to tell. 0 when nothing was listed.
  uint64_t newest = 0;
};

// One folder as the walk listed it, its subfolders left out: what a caller that judges folders by
// what they hold is told, so that it needs no listing of its own.
struct ListedFolder {
  std::string_view path;
  uint32_t root = 0;                      // the starting folder it lies under, by index
  uint32_t depth = 0;                     // below the starting folder, which is at the walk's starting depth
  uint64_t bytes = 0;                     // its own files' bytes on disk
  bool holds_skipped = false;             // it holds a folder the skip names left out
  bool cut = false;                       // the depth rule left its subfolders unread
  const std::vector<std::string>* files;  // the names of its files, in listing order
  const platform::OpenFolder* open;       // the folder, still held open, to read a file of it by name
};

struct WalkSettings {
  // Receives every file's size and is polled for cancellation on entry to each folder; none for a
  // walk without progress or cancellation.
  ProgressContext* context = nullptr;
  // Leaves out folders named exactly ".git" or "node_modules".
  bool skip_node_modules = false;
  // Workers, the calling thread included; 0 means one per core.
  unsigned threads = 0;
  // Asked of every entry's path, links included, at every depth: a folder about to be removed is
  // removed to the bottom, so such a walk counts to the bottom too. The first entry it answers true
  // for flags the answer and ends the walk (its counts are then partial).
  std::function<bool(std::string_view path)> flag;
  // Counts every level, not only the first 16: what a listing of the folder shows.
  bool whole_depth = false;
  // Told of every folder listed below the starting folders that `watched` marks (by index), on the
  // thread that listed it. Such a walk lists every one of those folders itself, never taking an
  // earlier walk's answer for them.
  std::function<void(const ListedFolder&)> each_folder;
  std::vector<bool> watched;
};

SizeAndFiles walk_folder(const platform::Platform& platform, std::string_view folder, uint32_t depth,
                         const WalkSettings& settings);
// Several folders in one pass, sharing the workers; each answer is that folder's own walk.
std::vector<SizeAndFiles> walk_folders(const platform::Platform& platform, const std::vector<std::string>& folders,
                                       uint32_t depth, const WalkSettings& settings);

}  // namespace kelpa
