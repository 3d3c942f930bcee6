#include "scanners/projects/dependency_parts.h"

#include <algorithm>

#include "base/win_path.h"
#include "platform/utf8.h"
#include "scanners/projects/project_repositories.h"
#include "scanners/projects/projects.h"
#include "scanners/projects/venv_layout.h"

namespace kelpa {
namespace {

// Names a sentence lists before it only counts the rest.
constexpr size_t kNamesShown = 3;

struct TopEntry {
  std::string path;
  std::string name;
  bool folder;       // a folder of its own, no link
  bool environment;  // what a virtual environment's tools wrote; true in any other dependency folder
  bool offered = false;
  bool ignored = false;
};

// "a", "a and b", "a, b and c", "a, b, c and 2 more", in name order.
std::string name_list(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  std::string text;
  const size_t shown = names.size() > kNamesShown + 1 ? kNamesShown : names.size();
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) text += i + 1 == shown && shown == names.size() ? " and " : ", ";
    text += names[i];
  }
  if (shown < names.size()) text += " and " + std::to_string(names.size() - shown) + " more";
  return text;
}

std::string left_sentence(std::string_view folder, std::vector<std::string> names, std::string_view why) {
  return "Left in " + display_name(folder) + ": " + name_list(std::move(names)) + ", " + std::string(why) + ".";
}

bool list_top(const platform::FileSystem& fs, std::string_view folder, bool venv, std::vector<TopEntry>& entries) {
  auto failure = fs.list_dir(folder, [&](const platform::DirEntry& entry) {
    entries.push_back({win_path::join(folder, entry.name), platform::to_valid_utf8(entry.name),
                       entry.is_directory() && !entry.is_name_surrogate(),
                       !venv || written_by_environment(fs, folder, entry)});
  });
  return !failure;
}

// A linked folder lies elsewhere and other projects may use it too, and removing the link alone
// frees nothing: it is left, and nothing is offered through it.
std::string linked_sentence(std::vector<std::string> names) {
  const bool one = names.size() == 1;
  return "Left: " + name_list(std::move(names)) + (one ? ", a link to a folder" : ", links to folders") +
         " elsewhere that other projects may share.";
}

}  // namespace

DependencyParts dependency_parts(const platform::Platform& platform, std::string_view project,
                                 const std::vector<std::string>& folders, ProgressContext& context) {
  DependencyParts parts;
  std::vector<std::string> own_folders, linked;
  for (const auto& folder : folders) {
    if (is_link(platform.fs, folder)) {
      linked.push_back(display_name(folder));
    } else {
      own_folders.push_back(folder);
    }
  }
  if (!linked.empty()) parts.left.push_back(linked_sentence(std::move(linked)));
  ProjectRepositories repositories(platform, project, context);
  const auto states = repositories.states(own_folders);
  for (size_t i = 0; i < own_folders.size(); ++i) {
    const std::string& folder = own_folders[i];
    // Its own repository may hold anything, and one that cannot be read may track anything.
    if (states[i] == Tracking::OwnRepository || states[i] == Tracking::Unknown) continue;
    const bool kept_by_repository = states[i] == Tracking::Tracked || states[i] == Tracking::Untracked;
    const bool venv = is_venv_name(win_path::file_name(folder).value_or(""));
    if (!kept_by_repository && !venv) {
      parts.folders.push_back(folder);
      continue;
    }
    std::vector<TopEntry> entries;
    if (!list_top(platform.fs, folder, venv, entries)) continue;
    std::vector<std::string> users;
    for (const auto& entry : entries) {
      if (!entry.environment) users.push_back(entry.name);
    }
    if (!kept_by_repository && users.empty()) {
      parts.folders.push_back(folder);
      continue;
    }
    for (auto& entry : entries) entry.offered = entry.folder && entry.environment;
    if (kept_by_repository) {
      std::vector<std::string> paths;
      for (const auto& entry : entries) paths.push_back(entry.path);
      const auto entry_states = repositories.states(paths);
      for (size_t k = 0; k < entries.size(); ++k) {
        entries[k].ignored = entry_states[k] == Tracking::Ignored;
        entries[k].offered = entries[k].offered && entries[k].ignored;
      }
    }
    std::vector<std::string> kept;
    for (const auto& entry : entries) {
      if (entry.offered) parts.folders.push_back(entry.path);
      if (!entry.offered && !entry.ignored && entry.environment) kept.push_back(entry.name);
    }
    if (!users.empty()) {
      parts.left.push_back(left_sentence(folder, std::move(users), "which the environment's tools did not write"));
    }
    if (kept_by_repository && !kept.empty()) {
      parts.left.push_back(left_sentence(folder, std::move(kept), "which your repository tracks or does not ignore"));
    }
  }
  return parts;
}

}  // namespace kelpa
