#include "clean/recycle_bin.h"

#include <cstdio>

#include <nlohmann/json.hpp>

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

Expected<uint64_t> empty_recycle_bin(platform::RecycleBin& bin) {
  auto info = bin.query();
  uint64_t size = recycle_bin_holds_something(info) ? info->size : 0;
  auto failure = bin.empty();
  if (!failure) return size;
  uint32_t result = failure->code.value_or(platform::kHresultFail);
  // The shell answers E_UNEXPECTED for a bin that had nothing in it; for a bin that did hold
  // something it is a real failure and must not be reported as bytes freed.
  bool was_empty = info && info->items == 0;
  if (result == platform::kHresultUnexpected && was_empty) return size;
  return Error{empty_failure_text(result)};
}

Expected<uint64_t> empty_trash(platform::RecycleBin& bin, EventSink& events) {
  auto freed = empty_recycle_bin(bin);
  if (freed) events.emit("trash-emptied", Json(freed.value()));
  return freed;
}

RemovalOutcome remove_recycle_bin(platform::RecycleBin& bin) {
  auto freed = empty_recycle_bin(bin);
  if (!freed) return RemovalOutcome::failed(freed.error().text);
  return RemovalOutcome::freed(freed.value());
}

}  // namespace kelpa
