#include "scan/keep_filter.h"

#include <algorithm>
#include <map>

#include "base/win_path.h"
#include "scan/folder_walk.h"
#include "scan/keep_list.h"
#include "scan/size_rules.h"
#include "scan/walkers.h"

namespace kelpa {
namespace {

// The kept bytes inside a row: the Keep List entries that lie below its path, each measured once
// per row, an entry inside another counted only with it.
class KeptInside {
 public:
  KeptInside(const KeepList& places, const KeptSize& kept_size) : size_(kept_size) {
    for (const auto& place : places) {
      if (!place.key.empty()) entries_.emplace_back(place.key, place.place);
    }
    // Shorter first, so an entry is met after any entry that holds it.
    std::sort(entries_.begin(), entries_.end(),
              [](const auto& a, const auto& b) { return a.first.size() < b.first.size(); });
  }

  uint64_t bytes_inside(const SubItem& row) {
    std::string folder = keep_list_key(row.path) + "/";
    std::vector<const std::string*> counted;
    uint64_t bytes = 0;
    for (const auto& [normalized, entry] : entries_) {
      if (!normalized.starts_with(folder)) continue;
      bool inside_counted = std::any_of(counted.begin(), counted.end(), [&](const std::string* outer) {
        return *outer == normalized || normalized.starts_with(*outer + "/");
      });
      if (inside_counted) continue;
      counted.push_back(&normalized);
      bytes += measured(entry, row);
    }
    return bytes;
  }

 private:
  uint64_t measured(const std::string& entry, const SubItem& row) {
    std::string key = entry + '\0' + row.path;
    auto it = measured_.find(key);
    if (it == measured_.end()) it = measured_.emplace(key, size_(entry, row)).first;
    return it->second;
  }

  const KeptSize& size_;
  std::vector<std::pair<std::string, std::string>> entries_;  // normalized, as given
  std::map<std::string, uint64_t> measured_;                  // by entry and row path
};

// Whether a path lies in a kept place, judged where it really is, as the clean judges it: an entry
// through a link into a kept folder is kept as the folder is, a link itself by its own place, and a
// repository's git refs by where the repository really is.
class KeptPlaces {
 public:
  KeptPlaces(const platform::FileSystem& fs, const KeepList& keep_list)
      : fs_(fs), places_(kept_places(fs, keep_list)) {}

  bool hold(std::string_view path) const {
    if (matches_keep_list(path, places_)) return true;
    if (path.starts_with(kGitRefsPrefix)) {
      auto repository = fs_.real_location(path.substr(kGitRefsPrefix.size()));
      return repository && (matches_keep_list(*repository, places_) ||
                            matches_keep_list(std::string(kGitRefsPrefix) + *repository, places_));
    }
    auto parent = win_path::parent(path);
    auto name = win_path::file_name(path);
    if (!parent || !name) return false;
    auto folder = fs_.real_location(*parent);
    return folder && matches_keep_list(win_path::join(*folder, *name), places_);
  }
  const KeepList& places() const { return places_; }

 private:
  const platform::FileSystem& fs_;
  KeepList places_;
};

bool filter_item(const KeptPlaces& places, ScanItem& item, KeptInside& kept) {
  if (places.hold(item.path)) return false;
  // An information-only item has no rows to lose; only its own path can keep it out.
  if (item.sub_items.empty()) return true;
  auto& rows = item.sub_items;
  size_t before = rows.size();
  rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const SubItem& row) { return places.hold(row.path); }),
             rows.end());
  bool shrunk = false;
  for (auto& row : rows) {
    uint64_t kept_bytes = kept.bytes_inside(row);
    if (kept_bytes == 0) continue;
    row.size -= std::min(kept_bytes, row.size);
    shrunk = true;
  }
  // A row whose every byte is kept frees nothing.
  if (shrunk) std::erase_if(rows, [](const SubItem& row) { return row.size == 0; });
  if (rows.empty()) return false;
  if (rows.size() != before || shrunk) {
    item.size = 0;
    for (const auto& row : rows) item.size += row.size;
  }
  return true;
}

// A report-only item shows a size that no clean can free, so it never joins a category total.
uint64_t counted_size(const ScanItem& item) { return item.reclaim == Reclaim::ReportOnly ? 0 : item.size; }
uint64_t counted_size(const FileEntry& entry) { return entry.size; }

template <class Rows, class Keep>
uint64_t retain(Rows& rows, Keep keep) {
  rows.erase(std::remove_if(rows.begin(), rows.end(), [&](auto& row) { return !keep(row); }), rows.end());
  uint64_t total = 0;
  for (const auto& row : rows) total += counted_size(row);
  return total;
}

}  // namespace

uint64_t kept_size_on_disk(const platform::Platform& platform, std::string_view kept_path, const SubItem& row) {
  // A text with a control character names no file; the system would read only a part of it.
  if (win_path::has_control_character(kept_path)) return 0;
  std::string row_key = keep_list_key(row.path) + "/";
  std::string kept_key = keep_list_key(kept_path);
  if (!kept_key.starts_with(row_key)) return 0;
  // The names below the row, as the kept path spells them.
  std::string spelled = normalize_keep_path(kept_path);
  size_t levels = static_cast<size_t>(std::count(kept_key.begin() + row_key.size(), kept_key.end(), '/')) + 1;
  std::vector<std::string_view> names;
  for (size_t end = spelled.size(); names.size() < levels;) {
    size_t slash = end == 0 ? std::string::npos : spelled.rfind('/', end - 1);
    if (slash == std::string::npos) return 0;
    names.insert(names.begin(), std::string_view(spelled).substr(slash + 1, end - slash - 1));
    end = slash;
  }
  const bool every_level = row.rules.whole_depth;
  std::string path = row.path;
  for (size_t depth = 1; depth <= names.size(); ++depth) {
    // ".." would lead out of the row, which never counted anything by that name.
    if (names[depth - 1] == "..") return 0;
    path = win_path::join(path, names[depth - 1]);
    auto meta = platform.fs.metadata(path, false);
    // The row's walk neither enters nor counts a link, whatever it leads to.
    if (!meta || meta->is_name_surrogate()) return 0;
    bool last = depth == names.size();
    if (!meta->is_directory()) {
      if (!last || (!every_level && depth - 1 > kMaxWalkDepth)) return 0;
      return file_size_on_disk(platform.fs, path, meta->length, meta->allocated);
    }
    if (row.rules.skip_node_modules && is_skip_name(names[depth - 1])) return 0;
    if (last) {
      WalkSettings settings{nullptr, row.rules.skip_node_modules};
      settings.whole_depth = every_level;
      return walk_folder(platform, path, static_cast<uint32_t>(depth), settings).bytes;
    }
  }
  return 0;
}

bool filter_kept_sub_items(const platform::FileSystem& fs, const KeepList& keep_list, ScanItem& item,
                           const KeptSize& kept_size) {
  KeptPlaces places(fs, keep_list);
  KeptInside kept(places.places(), kept_size);
  return filter_item(places, item, kept);
}

void drop_unofferable_items(ScanResults& results) {
  auto offerable = [](const auto& row) { return is_offerable_path(row.path); };
  auto keep_item = [&](ScanItem& item) {
    if (!offerable(item)) return false;
    auto& rows = item.sub_items;
    if (std::all_of(rows.begin(), rows.end(), offerable)) return true;
    std::erase_if(rows, [&](const SubItem& row) { return !offerable(row); });
    item.size = 0;
    for (const auto& row : rows) item.size += row.size;
    return !rows.empty();
  };
  // Totals are summed again only where something left, so every other category keeps its own.
  for (const auto& field : kScanCategoryFields) {
    ScanCategory& category = results.*field.member;
    bool whole = std::all_of(category.items.begin(), category.items.end(), [&](const ScanItem& item) {
      return offerable(item) && std::all_of(item.sub_items.begin(), item.sub_items.end(), offerable);
    });
    if (whole) continue;
    category.size = retain(category.items, keep_item);
    results.unshown_names = true;
  }
  for (FileCategory* files : {&results.large_files, &results.old_files}) {
    if (std::all_of(files->items.begin(), files->items.end(), offerable)) continue;
    files->size = retain(files->items, offerable);
    results.unshown_names = true;
  }
}

void drop_kept_items(ScanResults& results, const platform::FileSystem& fs, const KeepList& keep_list,
                     const KeptSize& kept_size) {
  if (keep_list.empty()) return;
  KeptPlaces places(fs, keep_list);
  KeptInside kept(places.places(), kept_size);
  for (const auto& field : kScanCategoryFields) {
    ScanCategory& category = results.*field.member;
    category.size = retain(category.items, [&](ScanItem& item) { return filter_item(places, item, kept); });
  }
  for (FileCategory* files : {&results.large_files, &results.old_files}) {
    files->size = retain(files->items, [&](const FileEntry& e) { return !places.hold(e.path); });
  }
}

}  // namespace kelpa
