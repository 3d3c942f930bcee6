#include "scanners/projects/git_refs_scan.h"

#include <algorithm>
#include <optional>

#include "base/win_path.h"
#include "platform/utf8.h"
#include "scan/orderings.h"
#include "scanners/count_text.h"
#include "scanners/projects/git_refs.h"

namespace kelpa {
namespace {

// Holds the packed refs of the largest repositories there are, with room to spare.
constexpr size_t kMaxPackedRefsBytes = 64u << 20;

std::string gitrefs_path(std::string_view repository) {
  return std::string(kGitRefsPrefix) + platform::to_valid_utf8(repository);
}

std::string item_name(std::string_view repository, size_t refs) {
  return platform::to_valid_utf8(win_path::file_name(repository).value_or("")) + " \u2014 " +
         count_text(refs, "dead ref");
}

}  // namespace

bool may_hold_leftover_refs(const platform::FileSystem& fs, std::string_view repository) {
  std::string git = win_path::join(repository, ".git");
  auto original = fs.metadata(win_path::join(git, "refs/original"), true);
  if (original && original->is_directory()) return true;
  auto stash = fs.metadata(win_path::join(git, "refs/stash"), true);
  if (stash && !stash->is_directory()) return true;
  auto packed = fs.read_file(win_path::join(git, "packed-refs"), kMaxPackedRefsBytes);
  if (!packed || !platform::is_valid_utf8(*packed)) return false;
  return packed->find("refs/original") != std::string::npos || packed->find(kStashRef) != std::string::npos;
}

std::vector<SubItem> git_ref_sub_items(const std::vector<std::string>& refs, std::string_view repository) {
  std::vector<SubItem> rows;
  for (const auto& ref : refs) rows.push_back(SubItem{ref, gitrefs_path(repository), 0, "directory", {}});
  return rows;
}

ScanCategory scan_git_refs(const platform::Platform& platform, const std::vector<std::string>& projects,
                           ProgressContext& context) {
  ScanCategory category;
  std::optional<Expected<GitHooksFolder, platform::IoError>> hooks;
  for (const auto& project : projects) {
    if (context.cancelled()) break;
    if (!holds_git_folder(platform.fs, project) || !may_hold_leftover_refs(platform.fs, project)) continue;
    // Git is not even asked about such a repository: its refs could be offered only under its name.
    if (!context.offerable(project)) continue;
    if (!hooks) hooks = empty_hooks_folder(platform.local_data);
    // Without its empty hooks folder git is not run at all, and nothing is listed.
    if (!*hooks) break;
    auto refs = list_leftover_refs(platform.processes, **hooks, project).refs;
    sort_strings(refs);
    refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
    if (refs.empty()) continue;
    // What git cannot measure is not claimed.
    uint64_t size = held_only_by(platform.processes, **hooks, project, refs).value_or(0);
    category.items.push_back(ScanItem{item_name(project, refs.size()), gitrefs_path(project), size,
                                      git_ref_sub_items(refs, project), std::string(kGitRefsExplanation),
                                      Reclaim::Costly});
    category.size += size;
  }
  sort_items_by_size(category.items);
  return category;
}

}  // namespace kelpa
