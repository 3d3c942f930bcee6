// The Recycle Bin for the cleaner: moving one path into it, its size, and emptying it (the command
// empty_trash and the "recyclebin://all" target).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/event_sink.h"
#include "base/expected.h"
#include "clean/clean_result.h"
#include "platform/recycle_bin.h"

namespace kelpa {

// "Couldn't move this to the Recycle Bin ({description}). Nothing was deleted.", or, for a file
// another program holds, the words a removal for good gives for it.
std::string recycle_bin_failure_text(const platform::IoError& failure);

// The bytes the Recycle Bin holds; 0 when the query fails or it holds nothing.
uint64_t recycle_bin_size(platform::RecycleBin& bin);

struct EmptiedBin {
  uint64_t freed = 0;
  uint64_t items_left = 0;  // what the bin still holds after the shell said it emptied it
};

// Size, emptying, then the bin looked at again: the bytes it no longer holds and the items it
// still holds, also when the shell failed after it took some of it; or, when nothing went,
// "SHEmptyRecycleBinW failed (0x8000FFFF)" and the like.
Expected<EmptiedBin> empty_recycle_bin(platform::RecycleBin& bin);

// 3, 0    => "The Recycle Bin could not be emptied completely: 3 items are still in it. ..."
// 1, 1500 => "The Recycle Bin was emptied only in part: 1.5 KB was freed, and 1 item is still in it. ..."
std::string left_in_recycle_bin_text(uint64_t items, uint64_t freed);

// The command: empties the bin and emits "trash-emptied" with the bytes freed. A bin that still
// holds something afterwards is a failure that says so and what was freed; the event, sent first,
// carries those bytes whenever some went.
Expected<uint64_t> empty_trash(platform::RecycleBin& bin, EventSink& events);

// The "recyclebin://all" target inside a clean: freed with what the bin no longer holds, or
// failed, with what went before something was left booked.
RemovalOutcome remove_recycle_bin(platform::RecycleBin& bin);

}  // namespace kelpa
