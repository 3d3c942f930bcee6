// clean_files: removes the selected paths one by one, in order, under the safety rules; each skip
// and failure is reported per path inside the CleanResult, never as an error of the command.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/event_sink.h"
#include "base/expected.h"
#include "clean/clean_result.h"
#include "platform/platform.h"
#include "scan/keep_list.h"

namespace kelpa {

// The Keep List stored in the settings as it is at the moment of asking, or why it cannot be read.
using StoredKeepList = std::function<Expected<KeepList>()>;

struct CleanRequest {
  std::vector<std::string> paths;
  std::optional<std::vector<std::string>> trash_paths;  // moved to the Recycle Bin instead of deleted
  bool ignore_system_write_failures = false;
  KeepList keep_paths;
  // Once raised, the run ends after the item it is removing (inside it: stop_inside_items); the
  // rest are left untouched.
  const std::atomic<bool>* stop = nullptr;
  // Asked again right before each path is removed, and kept besides `keep_paths`: a Keep List
  // change answered while the clean runs binds every removal that starts after it. When the list
  // cannot be read or holds an entry that cannot be placed, nothing more is removed. Empty:
  // `keep_paths` alone.
  StoredKeepList stored_keep_list;
  // Once raised, git's garbage collection after a ref removal is ended at once and none starts
  // after: the refs go all the same, the item's note says git reclaims the space later, and the run
  // goes on with the next.
  const std::atomic<bool>* end_programs = nullptr;
  // With `stop`, the item under way ends too, between two of its entries: what went of it is
  // booked, it is recorded as stopped partway and is not among what went whole; an item whose
  // folder was still being looked through is left untouched. Only for a run nobody asked for
  // (auto-clean removes nothing the user needs): what the user asked for goes to the end of each
  // item.
  bool stop_inside_items = false;
  // When the scan whose offer this clean removes began, in milliseconds since 1970: what was
  // written, replaced or worked on since then stays (changed_since_scan.h), and the record says
  // how much. None: a clean of picks that no scan measured, removed as they are.
  std::optional<uint64_t> scan_started_ms;
};

// The only error is "Could not find USERPROFILE directory", before anything is touched.
Expected<CleanResult> clean_files(const platform::Platform& platform, EventSink& events, const CleanRequest& request);

}  // namespace kelpa
