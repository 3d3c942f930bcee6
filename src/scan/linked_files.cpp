#include "scan/linked_files.h"

#include <algorithm>
#include <optional>

#include "base/win_path.h"
#include "scan/folder_walk.h"

namespace kelpa {
namespace {

struct Row {
  ScanCategory* category;
  ScanItem* item;
  SubItem* sub;  // none for an item without sub-items, which is its own row
};

// Steps spell some locations with forward slashes ("AppData/Local"); names and rows compare with
// one separator.
std::string one_separator(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

std::vector<Row> offered_rows(ScanResults& results) {
  std::vector<Row> rows;
  for (const CategoryField& field : kScanCategoryFields) {
    ScanCategory& category = results.*field.member;
    for (ScanItem& item : category.items) {
      if (item.sub_items.empty()) rows.push_back({&category, &item, nullptr});
      for (SubItem& sub : item.sub_items) rows.push_back({&category, &item, &sub});
    }
  }
  return rows;
}

// The deepest row whose walk counted the name: a row that leaves out ".git" and "node_modules"
// never counted a name below one of those.
std::optional<size_t> counting_row(const std::unordered_map<std::string, size_t>& by_path, const std::vector<Row>& rows,
                                   std::string_view name) {
  bool below_skip_name = false;
  for (std::optional<std::string_view> at = name; at; at = win_path::parent(*at)) {
    if (auto found = by_path.find(std::string(*at)); found != by_path.end()) {
      const SubItem* sub = rows[found->second].sub;
      if (!(sub && sub->rules.skip_node_modules && below_skip_name)) return found->second;
    }
    if (auto last = win_path::file_name(*at); last && is_skip_name(*last) && *at != name) below_skip_name = true;
  }
  return std::nullopt;
}

void take_off(const Row& row, uint64_t bytes) {
  uint64_t& counted = row.sub ? row.sub->size : row.item->size;
  const uint64_t taken = std::min(bytes, counted);
  counted -= taken;
  if (row.sub) row.item->size -= std::min(taken, row.item->size);
  row.category->size -= std::min(taken, row.category->size);
}

}  // namespace

void LinkedFiles::note(const platform::FileId& id, uint32_t links, uint64_t bytes, std::string_view path) {
  std::lock_guard lock(mutex_);
  File& file = files_[id];
  file.links = links;
  file.bytes = bytes;
  file.names.push_back(one_separator(path));
}

void LinkedFiles::note(const platform::FileSystem& fs, uint32_t links, uint64_t bytes, std::string_view path) {
  // A file whose identity cannot be told counts where it lies, as before it had other names.
  if (auto id = fs.file_id(path)) note(*id, links, bytes, path);
}

void LinkedFiles::settle(ScanResults& results, const std::function<bool(std::string_view)>& kept) const {
  std::lock_guard lock(mutex_);
  if (files_.empty()) return;
  std::vector<Row> rows = offered_rows(results);
  std::unordered_map<std::string, size_t> by_path;
  for (size_t i = 0; i < rows.size(); ++i) {
    by_path.try_emplace(one_separator(rows[i].sub ? rows[i].sub->path : rows[i].item->path), i);
  }
  for (const auto& [id, file] : files_) {
    std::vector<std::string> names = file.names;
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // A name no walk met lies where no row looked.
    bool outside = names.size() < file.links;
    std::vector<size_t> holders;
    for (const auto& name : names) {
      auto row = kept(name) ? std::nullopt : counting_row(by_path, rows, name);
      if (row) {
        holders.push_back(*row);
      } else {
        outside = true;
      }
    }
    std::sort(holders.begin(), holders.end());
    for (size_t i = outside ? 0 : 1; i < holders.size(); ++i) take_off(rows[holders[i]], file.bytes);
  }
}

}  // namespace kelpa
