#include "clean/git_refs_remover.h"

#include "base/win_path.h"
#include "clean/clean_messages.h"
#include "clean/friendly_io_error.h"
#include "clean/git_folders.h"
#include "clean/safety.h"
#include "scan/walkers.h"
#include "scanners/projects/git_refs.h"

namespace kelpa {
namespace {

std::string in(std::string_view text, std::string_view repository) {
  return std::string(text) + std::string(repository);
}

// Quitting, or the end of kelpa-invoke's input, ends git's garbage collection at once: the refs
// are gone by then, and git reclaims what only they held at its own next tidy-up.
constexpr std::string_view kCollectionStopped =
    "Its leftover refs were removed, but Kelpa was closing, so git's clean-up after them was stopped. git will "
    "reclaim the space itself later.";

// The listing is the first git command: when it does not answer, git is missing or broken, and
// that is said rather than reported as nothing to free.
RemovalOutcome listing_failed(GitRun::Status status, std::string_view repository) {
  if (status == GitRun::Status::NotRun) return RemovalOutcome::failed(in("git could not be run in ", repository));
  return RemovalOutcome::failed(in("git for-each-ref failed in ", repository));
}

}  // namespace

RemovalOutcome remove_git_refs(const CleanContext& context, std::string_view repository) {
  const platform::Platform& platform = context.platform;
  if (!is_within_allowed_roots(platform.env, repository, context.home, context.roots)) {
    return RemovalOutcome::skipped(std::string(kOutsideSkip));
  }
  auto real = platform.fs.real_location(repository);
  if (!real) {
    auto there = platform.fs.path_exists(repository);
    if (!there) return RemovalOutcome::skipped(friendly_io_error(there.error()));
    if (!*there) return RemovalOutcome::failed(in("Not a git repository: ", repository));
    // There, yet in no place a drive letter names: outside every allowed folder.
    return RemovalOutcome::skipped(std::string(kOutsideSkip));
  }
  if (auto refusal = context.rules.refusal(*real)) return RemovalOutcome::skipped(std::string(*refusal));
  if (!holds_git_folder(platform.fs, *real)) return RemovalOutcome::failed(in("Not a git repository: ", repository));
  if (auto refusal = git_folders_refusal(platform, context.rules, *real)) return RemovalOutcome::skipped(*refusal);

  auto hooks = empty_hooks_folder(platform.local_data);
  if (!hooks)
    return RemovalOutcome::failed("git was not run: Kelpa could not make its empty hooks folder: " +
                                  hooks.error().description);
  // Listing and deleting the refs is quick and is what was asked: a quit or the end of input lets
  // it finish. Only the garbage collection after it runs where they can end it.
  platform::ProcessRunner& processes = platform.processes;
  auto leftover = list_leftover_refs(processes, *hooks, *real);
  if (leftover.listing != GitRun::Status::Done) return listing_failed(leftover.listing, repository);
  if (leftover.refs.empty()) return RemovalOutcome::freed(0);

  const std::string git_folder = win_path::join(*real, ".git");
  uint64_t before = dir_size_on_disk(platform, git_folder, 0);
  // A ref that will not go does not stop the others or the clean-up; it is reported at the end.
  // The name comes after "--", so whatever it holds git never reads it as an option.
  std::string undeleted;
  for (const auto& ref : leftover.refs) {
    auto deleted = run_git(processes, *hooks, *real, {"update-ref", "-d", "--", ref});
    if (deleted.status != GitRun::Status::Done && undeleted.empty()) undeleted = ref;
  }
  // No reflog is expired and nothing is pruned ahead of git's own grace periods: what a reflog
  // still reaches, or what was written lately, is the user's way back. What only the removed refs
  // held leaves ".git" once git would let it go anyway, now or at a later tidy-up.
  auto collected = run_git(context.processes, *hooks, *real, {"gc"}, kGitMaintenanceTimeoutMs);
  const bool stopped = collected.status == GitRun::Status::Stopped;
  if (!stopped && collected.status != GitRun::Status::Done) {
    return RemovalOutcome::failed(in("git gc failed in ", repository));
  }
  if (!undeleted.empty()) {
    return RemovalOutcome::failed("git update-ref -d " + undeleted + " failed in " + std::string(repository));
  }
  uint64_t after = dir_size_on_disk(platform, git_folder, 0);
  const uint64_t freed = before > after ? before - after : 0;
  if (stopped) return RemovalOutcome::freed(freed, std::string(kCollectionStopped));
  return RemovalOutcome::freed(freed);
}

}  // namespace kelpa
