// Removal of entries held through their parent folders (platform::HeldEntry), for good or to the
// Recycle Bin, and the clean of a folder around the kept paths inside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "clean/real_location.h"
#include "platform/platform.h"

namespace kelpa {

// What a removal freed, also when it stopped early, and the failure text that stopped it.
struct Freed {
  uint64_t reclaimed = 0;  // bytes removed for good
  uint64_t trashed = 0;    // bytes moved to the Recycle Bin
  std::optional<std::string> failure;
  bool stopped = false;  // ended between two entries at the watch's word: the rest is still there
  // Something stayed because it changed since the scan (platform::KeepChanged), and its size.
  bool changed = false;
  uint64_t changed_bytes = 0;
};

// A selected path's text names nothing when the system says so, also through a missing folder.
bool names_nothing(const platform::IoError& error);

// A held entry looked at just before its removal. A real folder is walked once, and that one walk
// measures it and looks for protected data and mount points inside; anything else is the one
// entry.
struct HeldSurvey {
  bool real_folder = false;
  uint64_t bytes = 0;              // on disk: what a move to the Recycle Bin books
  bool holds_protected = false;    // bytes are then partial: the folder stays
  bool holds_mount_point = false;  // the folder is cleaned around it
  bool size_in_part = false;       // something below could not be read: bytes are partial
  bool stopped = false;            // the walk ended at the watch's word: nothing above holds
};
// `watch`, when given, may stop the walk between two entries.
HeldSurvey survey_held(const platform::Platform& platform, const platform::HeldEntry& entry,
                       const platform::FileMeta& own, platform::RemovalWatch* watch = nullptr);

// One held entry as its survey found it: a real folder with everything inside it, anything else as
// the one entry. Moved entries count with the surveyed bytes; removed ones with the bytes that
// actually went. `watch` follows a removal for good, which leaves what `keep` holds.
Freed remove_held(platform::HeldEntry& entry, const HeldSurvey& survey, bool to_recycle_bin,
                  platform::RemovalWatch* watch = nullptr, const platform::KeepChanged& keep = {});

// A real folder that holds kept paths or mount points, cleaned around them: everything else inside
// it goes, the kept paths, the mount points and the folders that lead to them stay. Every entry
// removed is held and judged again on its real location; what a rule refuses stays without a
// record. `watch` follows the removals for good, its bytes counted over all of them; they leave
// what `keep` holds.
Freed clean_around(const platform::Platform& platform, const RealLocationRules& rules, std::string_view real_folder,
                   bool to_recycle_bin, platform::RemovalWatch* watch = nullptr,
                   const platform::KeepChanged& keep = {});

}  // namespace kelpa
