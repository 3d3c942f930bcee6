#include "scanners/locations/folder_parts.h"

#include <algorithm>
#include <utility>

#include "base/win_path.h"
#include "scan/listing.h"

namespace kelpa {

namespace {

// The left-out folders are split once, and each listed folder passes down only those that lie
// below it: an entry is then one name set against the left-out folders on its way, the component
// at its own depth, with no path of its own split again (a repository cut around a few dozen
// folders meets thousands of entries on the way). A listed name is one component, never "." or
// "..", so the folder's components and the name are the entry's.
using Split = std::vector<win_path::Component>;

void visit_split(const platform::FileSystem& fs, std::string_view folder, size_t depth,
                 const std::vector<const Split*>& below,
                 const std::function<void(std::string path, const platform::DirEntry&, AroundKind)>& visit) {
  std::vector<const Split*> through;
  for (const auto& entry : list_entries(fs, folder)) {
    std::string child = win_path::join(folder, entry.name);
    bool is = false;
    through.clear();
    for (const Split* out : below) {
      const win_path::Component& next = (*out)[depth];
      if (next.kind != win_path::ComponentKind::Normal || next.text != entry.name) continue;
      if (out->size() == depth + 1) {
        is = true;
      } else {
        through.push_back(out);
      }
    }
    if (is) {
      visit(std::move(child), entry, AroundKind::LeftOut);
    } else if (!through.empty() && entry.is_directory() && !entry.is_name_surrogate()) {
      visit_split(fs, child, depth + 1, through, visit);
      visit(std::move(child), entry, AroundKind::OnTheWay);
    } else {
      visit(std::move(child), entry, AroundKind::Part);
    }
  }
}

}  // namespace

void visit_around(const platform::FileSystem& fs, std::string_view folder, const std::vector<std::string>& left_out,
                  const std::function<void(std::string path, const platform::DirEntry&, AroundKind)>& visit) {
  const Split parts = win_path::components(folder);
  std::vector<Split> split;
  for (const auto& out : left_out) split.push_back(win_path::components(out));
  std::vector<const Split*> below;
  for (const auto& out : split) {
    if (out.size() > parts.size() && win_path::starts_with_components(out, parts)) below.push_back(&out);
  }
  visit_split(fs, folder, parts.size(), below, visit);
}

void ListedTree::add(const ListedFolder& folder) {
  std::pair<std::string, Figures> listed{std::string(folder.path), {folder.bytes, folder.holds_skipped, folder.cut}};
  std::lock_guard lock(mutex_);
  folders_.push_back(std::move(listed));
  ordered_ = false;
}

std::optional<SizeAndFiles> ListedTree::measure(const std::string& folder) const {
  std::lock_guard lock(mutex_);
  if (!ordered_) {
    std::sort(folders_.begin(), folders_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ordered_ = true;
  }
  auto at = std::lower_bound(folders_.begin(), folders_.end(), folder,
                             [](const auto& listed, const std::string& path) { return listed.first < path; });
  if (at == folders_.end() || at->first != folder) return std::nullopt;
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
