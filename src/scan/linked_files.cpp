#include "scan/linked_files.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>

#include "base/win_path.h"
#include "scan/folder_walk.h"
#include "scan/orderings.h"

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

bool largest_first(const std::vector<ScanItem>& items) {
  return std::is_sorted(items.begin(), items.end(),
                        [](const ScanItem& a, const ScanItem& b) { return a.size > b.size; });
}

template <class T>
void erase_marked(std::vector<T>& list, const std::vector<bool>& marked) {
  size_t i = 0;
  std::erase_if(list, [&](const T&) { return marked[i++]; });
}

}  // namespace

void LinkedFiles::note(const platform::FileId& id, uint32_t links, uint64_t bytes, std::string_view path) {
  std::lock_guard lock(mutex_);
  File& file = files_[id];
  file.links = links;
  file.bytes = bytes;
  file.names.push_back(one_separator(path));
}

void LinkedFiles::note(const platform::FileSystem& fs, const platform::FileMeta& file, uint64_t bytes,
                       std::string_view path) {
  if (file.id) {
    note(*file.id, file.links, bytes, path);
    return;
  }
  // A file whose identity cannot be told counts where it lies, as before it had other names.
  if (auto id = fs.file_id(path)) note(*id, file.links, bytes, path);
}

void LinkedFiles::settle(ScanResults& results, const std::function<bool(std::string_view)>& kept) const {
  std::lock_guard lock(mutex_);
  if (files_.empty()) return;
  std::vector<Row> rows = offered_rows(results);
  std::unordered_map<std::string, size_t> by_path;
  for (size_t i = 0; i < rows.size(); ++i) {
    by_path.try_emplace(one_separator(rows[i].sub ? rows[i].sub->path : rows[i].item->path), i);
  }
  std::vector<bool> was_sorted;
  for (const CategoryField& field : kScanCategoryFields)
    was_sorted.push_back(largest_first((results.*field.member).items));

  std::vector<bool> touched(rows.size(), false);
  std::map<std::vector<size_t>, uint64_t> shared;  // by the rows that hold the names, each once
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
    std::vector<size_t> distinct = holders;
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    // A row counted the file once for each name it holds; it frees the file alone only when it
    // holds every name.
    const bool alone = !outside && distinct.size() == 1;
    for (size_t i = alone ? 1 : 0; i < holders.size(); ++i) take_off(rows[holders[i]], file.bytes);
    for (size_t row : distinct) touched[row] = touched[row] || !alone;
    if (!outside && distinct.size() > 1) shared[distinct] += file.bytes;
  }

  std::vector<bool> names_shared(rows.size(), false);
  for (const auto& [holders, bytes] : shared) {
    SharedBytes entry{bytes, {}};
    for (size_t row : holders) {
      entry.paths.push_back(rows[row].sub ? rows[row].sub->path : rows[row].item->path);
      names_shared[row] = true;
    }
    ScanItem* last = nullptr;
    for (size_t row : holders) {
      if (rows[row].item != last) rows[row].item->shared.push_back(entry);
      last = rows[row].item;
    }
  }
  // A row this rule left with nothing to free and no shared bytes to name is no offer; rows are
  // met below in the order offered_rows lists them.
  std::vector<bool> empty(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    empty[i] = touched[i] && !names_shared[i] && (rows[i].sub ? rows[i].sub->size : rows[i].item->size) == 0;
  }
  size_t at = 0;
  for (size_t field = 0; field < std::size(kScanCategoryFields); ++field) {
    auto& items = (results.*kScanCategoryFields[field].member).items;
    std::vector<bool> drop_items;
    for (ScanItem& item : items) {
      if (item.sub_items.empty()) {
        drop_items.push_back(empty[at++]);
        continue;
      }
      std::vector<bool> drop_rows;
      for (size_t i = 0; i < item.sub_items.size(); ++i) drop_rows.push_back(empty[at++]);
      erase_marked(item.sub_items, drop_rows);
      drop_items.push_back(item.sub_items.empty());
    }
    erase_marked(items, drop_items);
    // A list shown largest first stays so with the sizes it now shows.
    if (was_sorted[field]) sort_items_by_size(items);
  }
}

}  // namespace kelpa
