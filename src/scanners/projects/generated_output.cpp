#include "scanners/projects/generated_output.h"

#include <algorithm>
#include <optional>

#include "base/win_path.h"
#include "scanners/projects/build_output_marks.h"
#include "scanners/projects/projects.h"
#include "scanners/projects/tracked_files.h"

namespace kelpa {
namespace {

bool holds_git_entry(const platform::FileSystem& fs, std::string_view folder) {
  return fs.metadata(win_path::join(folder, ".git"), false).ok();
}

std::optional<std::string> repository_of(const platform::FileSystem& fs, std::string_view project,
                                         std::string_view folder) {
  for (auto up = win_path::parent(folder); up && win_path::starts_with_components(*up, project);
       up = win_path::parent(*up)) {
    if (holds_git_entry(fs, *up)) return std::string(*up);
  }
  return std::nullopt;
}

struct Repository {
  std::string path;
  std::vector<size_t> folders;  // indexes into the folders asked about
};

}  // namespace

void keep_generated_output(const platform::Platform& platform, std::string_view project,
                           std::vector<std::string>& folders) {
  std::vector<Tracking> tracking(folders.size(), Tracking::Unknown);
  std::vector<bool> own_repository(folders.size(), false);
  std::vector<Repository> repositories;
  for (size_t i = 0; i < folders.size(); ++i) {
    own_repository[i] = holds_git_entry(platform.fs, folders[i]);
    if (own_repository[i]) continue;
    auto repository = repository_of(platform.fs, project, folders[i]);
    if (!repository) continue;
    auto known = std::find_if(repositories.begin(), repositories.end(),
                              [&](const Repository& r) { return win_path::paths_equal(r.path, *repository); });
    if (known == repositories.end()) known = repositories.insert(repositories.end(), {std::move(*repository), {}});
    known->folders.push_back(i);
  }
  for (const auto& repository : repositories) {
    std::vector<std::string> asked;
    for (size_t i : repository.folders) asked.push_back(folders[i]);
    auto states = folders_tracking(platform, repository.path, asked);
    for (size_t k = 0; k < states.size(); ++k) tracking[repository.folders[k]] = states[k];
  }
  size_t kept = 0;
  for (size_t i = 0; i < folders.size(); ++i) {
    bool offered = !own_repository[i] && tracking[i] != Tracking::Tracked &&
                   (tracking[i] == Tracking::Ignored || plainly_generated(platform.fs, folders[i]));
    if (!offered) continue;
    if (kept != i) folders[kept] = std::move(folders[i]);
    ++kept;
  }
  folders.resize(kept);
}

}  // namespace kelpa
