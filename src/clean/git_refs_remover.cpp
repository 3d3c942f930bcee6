#include "clean/git_refs_remover.h"

#include <algorithm>

#include "clean/clean_messages.h"
#include "clean/git_refs.h"
#include "clean/safety.h"
#include "scan/walkers.h"
#include "scan/win_path.h"

namespace kelpa {
namespace {

std::string in(std::string_view text, std::string_view repository) {
  return std::string(text) + std::string(repository);
}

// A control character cuts or bends the path git and the file system are handed (the text stops at
// a NUL), so such a repository could stand for another folder than the one checked.
bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The listing is the first git command: when it does not answer, git is missing or broken, and
// that is said rather than reported as nothing to free.
RemovalOutcome listing_failed(GitRun::Status status, std::string_view repository) {
  if (status == GitRun::Status::NotRun) return RemovalOutcome::failed(in("git could not be run in ", repository));
  return RemovalOutcome::failed(in("git for-each-ref failed in ", repository));
}

}  // namespace

RemovalOutcome remove_git_refs(const platform::Platform& platform, std::string_view repository,
                               std::string_view home, const std::vector<std::string>& roots) {
  if (has_control_character(repository) || !is_within_allowed_roots(platform.env, repository, home, roots)) {
    return RemovalOutcome::skipped(std::string(kOutsideSkip));
  }
  if (!holds_git_folder(platform.fs, repository)) return RemovalOutcome::failed(in("Not a git repository: ", repository));

  auto leftover = list_leftover_refs(platform.processes, repository);
  if (leftover.listing != GitRun::Status::Done) return listing_failed(leftover.listing, repository);
  if (leftover.refs.empty()) return RemovalOutcome::freed(0);

  const std::string git_folder = win_path::join(repository, ".git");
  uint64_t before = dir_size_on_disk(platform, git_folder, 0);
  // A ref that will not go does not stop the others or the clean-up; it is reported at the end.
  std::string undeleted;
  for (const auto& ref : leftover.refs) {
    auto deleted = run_git(platform.processes, repository, {"update-ref", "-d", ref});
    if (deleted.status != GitRun::Status::Done && undeleted.empty()) undeleted = ref;
  }
  // Stash entries are reflog entries of "refs/stash": expiry times given on the command line would
  // wipe a stash the user still has. Given as settings instead, git's own rule keeps the stash.
  auto expired = run_git(platform.processes, repository,
                         {"-c", "gc.reflogExpire=now", "-c", "gc.reflogExpireUnreachable=now", "reflog", "expire",
                          "--all"},
                         kGitMaintenanceTimeoutMs);
  if (expired.status != GitRun::Status::Done) return RemovalOutcome::failed(in("git reflog expire failed in ", repository));
  auto collected = run_git(platform.processes, repository, {"gc", "--prune=now"}, kGitMaintenanceTimeoutMs);
  if (collected.status != GitRun::Status::Done) return RemovalOutcome::failed(in("git gc failed in ", repository));
  if (!undeleted.empty()) {
    return RemovalOutcome::failed("git update-ref -d " + undeleted + " failed in " + std::string(repository));
  }
  uint64_t after = dir_size_on_disk(platform, git_folder, 0);
  return RemovalOutcome::freed(before > after ? before - after : 0);
}

}  // namespace kelpa
