#include "clean/recycle_bin.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "scan/catalog.h"

namespace kelpa {
namespace {

bool holds_something(const platform::RecycleBinInfo& info) {
  return info.hresult == platform::kHresultOk && info.size >= 1 && info.items >= 1;
}

std::string empty_failure_text(uint32_t hresult) {
  char text[48];
  std::snprintf(text, sizeof text, "SHEmptyRecycleBinW failed (0x%08X)", hresult);
  return text;
}

}  // namespace

std::optional<std::string> move_to_recycle_bin(platform::RecycleBin& bin, std::string_view path) {
  auto failure = bin.move_to(path);
  if (!failure) return std::nullopt;
  return "Couldn't move this to the Recycle Bin (" + *failure + "). Nothing was deleted.";
}

uint64_t recycle_bin_size(platform::RecycleBin& bin) {
  auto info = bin.query();
  return holds_something(info) ? info.size : 0;
}

Expected<uint64_t> empty_recycle_bin(platform::RecycleBin& bin) {
  auto info = bin.query();
  uint64_t size = holds_something(info) ? info.size : 0;
  uint32_t result = bin.empty();
  if (result == platform::kHresultOk) return size;
  // The shell answers E_UNEXPECTED for a bin that had nothing in it; for a bin that did hold
  // something it is a real failure and must not be reported as bytes freed.
  bool was_empty = info.hresult == platform::kHresultOk && info.items == 0;
  if (result == platform::kHresultUnexpected && was_empty) return size;
  return Error{empty_failure_text(result)};
}

Expected<uint64_t> empty_trash(App& app) {
  auto freed = empty_recycle_bin(app.platform.recycle_bin);
  if (freed) app.events.emit("trash-emptied", Json(freed.value()));
  return freed;
}

RemovalOutcome remove_recycle_bin(platform::RecycleBin& bin) {
  auto freed = empty_recycle_bin(bin);
  if (!freed) return RemovalOutcome::failed(freed.error());
  return RemovalOutcome::freed(freed.value());
}

ScanCategory recycle_bin_category(platform::RecycleBin& bin) {
  ScanCategory category;
  auto info = bin.query();
  if (!holds_something(info)) return category;
  ScanItem item;
  item.category_name = "Recycle Bin";
  item.path = std::string(kRecycleBinTarget);
  item.size = info.size;
  if (auto text = item_description("Recycle Bin")) item.explanation = std::string(*text);
  item.reclaim = Reclaim::Free;
  std::string count = std::to_string(info.items) + " item" + (info.items == 1 ? "" : "s");
  item.sub_items.push_back(SubItem{count, item.path, info.size, "directory", ""});
  category.size = info.size;
  category.items.push_back(std::move(item));
  return category;
}

}  // namespace kelpa
