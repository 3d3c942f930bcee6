/*
 * Removes from one row's sub-items each one that is exactly another row's folder. Paths are
 * compared as parsed components, so the separator and spelling differences the parser ignores do
 * not matter, but letter case does.
 */
#include "scanners/locations/nested_candidates.h"

#include <algorithm>

#include "base/win_path.h"

namespace kelpa {
namespace {

// Unlike path order, letters compare exactly here, a drive letter's included.
bool same_component(const win_path::Component& x, const win_path::Component& y) {
  if (x.kind != y.kind) return false;
  switch (x.kind) {
    case win_path::ComponentKind::Prefix:
      // A prefix such as a drive or share matches only when its kind and both of its parts are
      // equal.
      return x.prefix_kind == y.prefix_kind && x.part1 == y.part1 && x.part2 == y.part2;
    case win_path::ComponentKind::RootDir: return true;
    default: return x.text == y.text;
  }
}

bool same_folder(std::string_view a, std::string_view b) {
  auto left = win_path::components(a);
  auto right = win_path::components(b);
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), same_component);
}

}  // namespace

void drop_nested_candidates(std::vector<SubItem>& sub_items, const std::vector<CacheLocation>& rows,
                            const CacheLocation& current) {
  std::vector<std::string_view> others;
  for (const auto& row : rows) {
    // Every row whose folder is the current row's folder, the current row included, is left out of
    // the comparison.
    if (!same_folder(row.path, current.path)) others.push_back(row.path);
  }
  // With no other folder to match, the sub-items are left untouched.
  if (others.empty()) return;
  std::erase_if(sub_items, [&](const SubItem& item) {
    return std::any_of(others.begin(), others.end(),
                       [&](std::string_view other) { return same_folder(item.path, other); });
  });
}

}  // namespace kelpa
