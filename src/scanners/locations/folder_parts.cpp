#include "scanners/locations/folder_parts.h"

#include <algorithm>
#include <utility>

#include "base/win_path.h"
#include "scan/listing.h"

namespace kelpa {

void visit_around(const platform::FileSystem& fs, std::string_view folder, const std::vector<std::string>& left_out,
                  const std::function<void(std::string path, const platform::DirEntry&, AroundKind)>& visit) {
  for (const auto& entry : list_entries(fs, folder)) {
    std::string child = win_path::join(folder, entry.name);
    auto is = [&](const std::string& out) { return win_path::paths_equal(out, child); };
    auto leads_to = [&](const std::string& out) { return win_path::starts_with_components(out, child); };
    if (std::any_of(left_out.begin(), left_out.end(), is)) {
      visit(std::move(child), entry, AroundKind::LeftOut);
    } else if (entry.is_directory() && !entry.is_name_surrogate() &&
               std::any_of(left_out.begin(), left_out.end(), leads_to)) {
      visit_around(fs, child, left_out, visit);
      visit(std::move(child), entry, AroundKind::OnTheWay);
    } else {
      visit(std::move(child), entry, AroundKind::Part);
    }
  }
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
