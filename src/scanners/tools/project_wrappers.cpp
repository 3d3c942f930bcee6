/*
 * Finds which wrapper names appear in the projects. A Search holds the names still wanted and the
 * names found so far. names_in_projects lists each project once, collecting its subfolders, and
 * then lists each subfolder without going deeper. It stops as soon as every name is found or the
 * scan is cancelled, and it returns the names in the order they were found.
 */
#include "scanners/tools/project_wrappers.h"

#include <algorithm>

#include "base/win_path.h"
#include "platform/text_case.h"

namespace kelpa {
namespace {

class Search {
 public:
  // The names as they are written in the wrapper tables: lower case.
  explicit Search(std::span<const std::string_view> names) : wanted_(names.begin(), names.end()) {}

  bool done() const { return wanted_.empty(); }
  const std::vector<std::string_view>& found() const { return found_; }

  // One listing of `folder`; its subfolders worth a look when `children` is given.
  void look_in(const platform::FileSystem& fs, std::string_view folder, std::vector<std::string>* children) {
    fs.list_dir(folder, [&](const platform::DirEntry& entry) {
      // Entry names are lowered before comparison, so "GRADLEW.BAT" matches "gradlew.bat". This
      // only works because the tables are written in lower case.
      const std::string name = unicode_lower(entry.name);
      auto at = std::find(wanted_.begin(), wanted_.end(), name);
      if (at != wanted_.end()) {
        found_.push_back(*at);
        // Removing a found name reports it only once and lets done() end the search early.
        wanted_.erase(at);
      }
      // Subfolders that are links or junctions are not entered, so the search stays inside the
      // project.
      if (children && entry.is_directory() && !entry.is_name_surrogate()) {
        children->push_back(win_path::join(folder, entry.name));
      }
    });
  }

 private:
  std::vector<std::string_view> wanted_;
  std::vector<std::string_view> found_;
};

}  // namespace

std::vector<std::string_view> names_in_projects(const platform::FileSystem& fs,
                                                const std::vector<std::string>& projects,
                                                std::span<const std::string_view> names, ProgressContext& context) {
  Search search(names);
  std::vector<std::string> children;
  for (const auto& project : projects) {
    if (search.done() || context.cancelled()) break;
    children.clear();
    search.look_in(fs, project, &children);
    for (const auto& child : children) {
      if (search.done()) break;
      // No children list is passed here, so the search never goes below the first level of
      // subfolders.
      search.look_in(fs, child, nullptr);
    }
  }
  return search.found();
}

}  // namespace kelpa
