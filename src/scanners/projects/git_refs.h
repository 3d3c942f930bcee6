// Leftover git refs: backup refs under "refs/original" that a history rewrite left behind, and a
// "refs/stash" whose stash list is empty and whose commit everything else still reaches. Git itself
// lists, measures and removes them; nothing here reads or writes a ref file.
//   git -C C:\p\shop --git-dir=.git for-each-ref --format=%(refname) refs/original
//     => "refs/original/refs/heads/main\nrefs/original/refs/tags/v1"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/local_data.h"
#include "platform/processes.h"
#include "scan/keep_list.h"

namespace kelpa {

inline constexpr std::string_view kStashRef = "refs/stash";
// Generous bounds, so only a git that is truly stuck is given up; a run given up answers none.
inline constexpr uint64_t kGitQueryTimeoutMs = 120'000;
inline constexpr uint64_t kGitMaintenanceTimeoutMs = 30 * 60'000;

struct GitRun {
  enum class Status { Done, Failed, NotRun, Stopped };
  Status status = Status::NotRun;  // NotRun: git could not start or was given up; Stopped: the
                                   // runner was told to end its programs
  std::string output;              // when Done: standard output as valid UTF-8, trimmed
};

// An empty folder of Kelpa's own where git looks for hooks, and so finds none: the repository's
// hooks and the folder its settings name are never looked in. Created in the local data folder.
struct GitHooksFolder {
  std::string path;  // the host's own path, as git takes it
};
Expected<GitHooksFolder, platform::IoError> empty_hooks_folder(const platform::LocalData& data);

// git with "-C", the repository, "--git-dir=.git" and the arguments. The explicit git folder keeps
// git from searching the folders above for another repository when this ".git" is not one.
GitRun run_git(platform::ProcessRunner& processes, const GitHooksFolder& hooks, std::string_view repository,
               const std::vector<std::string>& args, uint64_t timeout_ms = kGitQueryTimeoutMs);

struct LeftoverRefs {
  std::vector<std::string> refs;                    // in git's order, "refs/stash" last
  GitRun::Status listing = GitRun::Status::NotRun;  // how the backup-ref listing went
};

// The backup refs as git lists them, then "refs/stash" when it exists, its stash list is empty and
// it holds nothing that the other refs, the reflogs and the index do not: a stash ref whose log
// went missing still names stashed work. A command that fails contributes nothing.
LeftoverRefs list_leftover_refs(platform::ProcessRunner& processes, const GitHooksFolder& hooks,
                                std::string_view repository);

// The bytes on disk of the objects that only `refs` keep alive: what the other refs, every reflog
// and the index reach is left out, since it stays when `refs` go. nullopt when git does not answer.
std::optional<uint64_t> held_only_by(platform::ProcessRunner& processes, const GitHooksFolder& hooks,
                                     std::string_view repository, const std::vector<std::string>& refs);

// A real ".git" folder, not a link to one elsewhere and not a ".git" file.
bool holds_git_folder(const platform::FileSystem& fs, std::string_view repository);

}  // namespace kelpa
