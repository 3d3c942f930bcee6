#include "clean/recycle_bin.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "base/byte_text.h"
#include "clean/clean_messages.h"
#include "clean/friendly_io_error.h"
#include "scanners/locations/recycle_bin_item.h"

namespace kelpa {
namespace {

std::string empty_failure_text(uint32_t hresult) {
  char text[48];
  std::snprintf(text, sizeof text, "SHEmptyRecycleBinW failed (0x%08X)", hresult);
  return text;
}

}  // namespace

std::string recycle_bin_failure_text(const platform::IoError& failure) {
  if (in_use_elsewhere(failure)) return std::string(kInUseByAnotherApp);
  return "Couldn't move this to the Recycle Bin (" + failure.description + "). Nothing was deleted.";
}

uint64_t recycle_bin_size(platform::RecycleBin& bin) {
  auto info = bin.query();
  return recycle_bin_holds_something(info) ? info->size : 0;
}

Expected<EmptiedBin> empty_recycle_bin(platform::RecycleBin& bin) {
  auto before = bin.query();
  uint64_t size = recycle_bin_holds_something(before) ? before->size : 0;
  std::optional<std::string> failed;
  if (auto failure = bin.empty()) {
    uint32_t result = failure->code.value_or(platform::kHresultFail);
    // The shell answers E_UNEXPECTED for a bin that had nothing in it; for a bin that did hold
    // something it is a real failure and must not be reported as bytes freed.
    bool was_empty = before && before->items == 0;
    if (result != platform::kHresultUnexpected || !was_empty) failed = empty_failure_text(result);
  }
  // The shell may answer S_OK and still leave what it could not delete (Wine's leaves folders
  // and read-only files), or fail over one item in use after it deleted others: only what the bin
  // no longer holds was freed, and that was freed whatever the shell answered.
  auto after = bin.query();
  if (failed && !after) return Error{*failed};
  if (!after || after->items == 0) return EmptiedBin{size, 0};
  uint64_t freed = before && before->size > after->size ? before->size - after->size : 0;
  if (failed && freed == 0) return Error{*failed};
  return EmptiedBin{freed, after->items};
}

std::string left_in_recycle_bin_text(uint64_t items, uint64_t freed) {
  std::string left = (items == 1 ? std::string("1 item is") : std::to_string(items) + " items are") + " still in it";
  if (freed == 0) return "The Recycle Bin could not be emptied completely: " + left + ". Nothing else was touched.";
  return "The Recycle Bin was emptied only in part: " + byte_text(freed) + " was freed, and " + left +
         ". Nothing else was touched.";
}

Expected<uint64_t> empty_trash(platform::RecycleBin& bin, EventSink& events) {
  auto emptied = empty_recycle_bin(bin);
  if (!emptied) return emptied.error();
  // What went is told even when something stayed, so the page books it before it hears of the rest.
  if (emptied->freed > 0 || emptied->items_left == 0) events.emit("trash-emptied", Json(emptied->freed));
  // What was left is no success: the page keeps offering the bin, and tells what stayed in it.
  if (emptied->items_left > 0) return Error{left_in_recycle_bin_text(emptied->items_left, emptied->freed)};
  return emptied->freed;
}

RemovalOutcome remove_recycle_bin(platform::RecycleBin& bin) {
  auto emptied = empty_recycle_bin(bin);
  if (!emptied) return RemovalOutcome::failed(emptied.error().text);
  if (emptied->items_left > 0) {
    return RemovalOutcome::failed(left_in_recycle_bin_text(emptied->items_left, emptied->freed), emptied->freed);
  }
  return RemovalOutcome::freed(emptied->freed);
}

}  // namespace kelpa
