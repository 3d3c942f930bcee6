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

std::vector<std::string> parts_around(const platform::FileSystem& fs, std::string_view folder,
                                      const std::vector<std::string>& left_out) {
  std::vector<std::string> parts;
  visit_around(fs, folder, left_out, [&](std::string path, const platform::DirEntry&, AroundKind kind) {
    if (kind == AroundKind::Part) parts.push_back(std::move(path));
  });
  return parts;
}

}  // namespace kelpa
