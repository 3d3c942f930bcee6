/*
 * Runs git on one repository and reports leftover refs. run_git turns a process run into a status
 * and trimmed, valid UTF-8 output. list_leftover_refs calls run_git up to three times: once to
 * list backup refs under refs/original, and twice to check the stash ref. holds_git_folder checks
 * that the repository has a real .git directory.
 */
#include "scanners/git_refs.h"

#include "base/tool_output.h"
#include "base/win_path.h"
#include "platform/utf8.h"

namespace kelpa {

GitRun run_git(platform::ProcessRunner& processes, std::string_view repository, const std::vector<std::string>& args,
               uint64_t timeout_ms) {
  auto folder = processes.path_argument(repository);
  // A path that cannot be passed to the process gives the default GitRun, as does a run that did
  // not finish below; a nonzero exit gives Failed with no output.
  if (!folder) return {};
  // --git-dir=.git names the repository folder outright, so a folder without its own .git is not
  // answered from an enclosing repository.
  std::vector<std::string> line = {"-C", *folder, "--git-dir=.git"};
  line.insert(line.end(), args.begin(), args.end());
  auto ran = processes.run("git", line, timeout_ms);
  if (!ran) return {};
  if (ran->exit_code != 0) return {GitRun::Status::Failed, {}};
  return {GitRun::Status::Done, std::string(trim_space(platform::to_valid_utf8(ran->out)))};
}

LeftoverRefs list_leftover_refs(platform::ProcessRunner& processes, std::string_view repository) {
  LeftoverRefs found;
  auto backups = run_git(processes, repository, {"for-each-ref", "--format=%(refname)", "refs/original"});
  // listing keeps the status of the backup listing itself, so callers can tell an empty list from
  // a listing that failed or never ran.
  found.listing = backups.status;
  if (backups.status == GitRun::Status::Done) {
    for (std::string_view line : output_lines(backups.output)) {
      if (!line.empty()) found.refs.emplace_back(line);
    }
  }
  auto stash = run_git(processes, repository, {"rev-parse", "--verify", "--quiet", std::string(kStashRef)});
  if (stash.status == GitRun::Status::Done) {
    auto entries = run_git(processes, repository, {"stash", "list"});
    // The stash ref is reported only when it resolves and stash list succeeds yet prints nothing.
    if (entries.status == GitRun::Status::Done && entries.output.empty()) found.refs.emplace_back(kStashRef);
  }
  return found;
}

bool holds_git_folder(const platform::FileSystem& fs, std::string_view repository) {
  auto meta = fs.metadata(win_path::join(repository, ".git"), false);
  // A .git that is a name surrogate, such as a junction or symlink, does not count as a git
  // folder.
  return meta && meta->is_directory() && !meta->is_name_surrogate();
}

}  // namespace kelpa
