#include "scanners/locations/folder_parts.h"

#include <utility>

#include "base/win_path.h"
#include "scan/listing.h"

namespace kelpa {

namespace {

// Each child's path is split once and set against the left-out folders split once: a repository
// cut around a few dozen folders meets thousands of entries on the way.
void visit_split(const platform::FileSystem& fs, std::string_view folder,
                 const std::vector<std::vector<win_path::Component>>& left_out,
                 const std::function<void(std::string path, const platform::DirEntry&, AroundKind)>& visit) {
  for (const auto& entry : list_entries(fs, folder)) {
    std::string child = win_path::join(folder, entry.name);
    const auto parts = win_path::components(child);
    bool is = false;
    bool leads_to = false;
    for (const auto& out : left_out) {
      if (!win_path::starts_with_components(out, parts)) continue;
      leads_to = true;
      is = is || out.size() == parts.size();
    }
    if (is) {
      visit(std::move(child), entry, AroundKind::LeftOut);
    } else if (leads_to && entry.is_directory() && !entry.is_name_surrogate()) {
      visit_split(fs, child, left_out, visit);
      visit(std::move(child), entry, AroundKind::OnTheWay);
    } else {
      visit(std::move(child), entry, AroundKind::Part);
    }
  }
}

}  // namespace

void visit_around(const platform::FileSystem& fs, std::string_view folder, const std::vector<std::string>& left_out,
                  const std::function<void(std::string path, const platform::DirEntry&, AroundKind)>& visit) {
  std::vector<std::vector<win_path::Component>> split;
  for (const auto& out : left_out) split.push_back(win_path::components(out));
  visit_split(fs, folder, split, visit);
}

void ListedTree::add(const ListedFolder& folder) {
  std::lock_guard lock(mutex_);
  folders_[std::string(folder.path)] = Figures{folder.bytes, folder.holds_skipped, folder.cut};
}

std::optional<SizeAndFiles> ListedTree::measure(const std::string& folder) const {
  std::lock_guard lock(mutex_);
  auto at = folders_.find(folder);
  if (at == folders_.end()) return std::nullopt;
  SizeAndFiles size;
  // The folder, then every path that starts with its text: those below it, and siblings whose
  // names start with its name, which the separator tells apart.
  for (; at != folders_.end() && at->first.starts_with(folder); ++at) {
    if (at->first.size() > folder.size() && at->first[folder.size()] != '\\') continue;
    if (at->second.cut) return std::nullopt;
    size.bytes += at->second.bytes;
    size.holds_skipped = size.holds_skipped || at->second.holds_skipped;
  }
  return size;
}

}  // namespace kelpa
