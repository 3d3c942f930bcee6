#include "scanners/projects/git_refs.h"

#include <array>
#include <charconv>

#include "base/app_identity.h"
#include "base/tool_output.h"
#include "base/win_path.h"
#include "platform/utf8.h"

namespace kelpa {

namespace {

// A repository's own configuration can name programs for git to run. Settings given on the command
// line outrank every file, so these turn off each one that the commands Kelpa runs could reach:
// hooks (reference-transaction on update-ref, the ones gc and its helpers may call: run_git points
// git at an empty folder of Kelpa's own for them), the file system monitor read with the index,
// the signature check "stash list" would make through gpg.program, automatic maintenance, and any
// transport a lazy fetch of a missing object would open (with its ssh command, upload-pack and
// credential helper). No pager runs without a terminal, and "--no-pager" says so anyway; no editor
// or password prompt is ever wanted.
constexpr std::array kInertSettings = {
    "core.fsmonitor=false",   "core.editor=:",           "sequence.editor=:",
    "core.askPass=",          "credential.helper=",      "gc.auto=0",
    "maintenance.auto=false", "log.showSignature=false", "protocol.allow=never",
};

// The environment the user's session gives git is dropped whole (GIT_DIR, GIT_EXEC_PATH,
// GIT_EXTERNAL_DIFF, GIT_SSH_COMMAND, GIT_CONFIG_PARAMETERS and the rest), as are the system's and
// the user's configuration files, so only the lines above and the repository's own settings speak.
const platform::ChildEnvironment& inert_environment() {
  static const platform::ChildEnvironment environment{{"GIT_", "SSH_ASKPASS"},
                                                      {{"GIT_CONFIG_NOSYSTEM", "1"},
                                                       {"GIT_CONFIG_GLOBAL", "/dev/null"},
                                                       {"GIT_TERMINAL_PROMPT", "0"},
                                                       {"GIT_ALLOW_PROTOCOL", ""},
                                                       {"GIT_NO_LAZY_FETCH", "1"},
                                                       {"GIT_ATTR_NOSYSTEM", "1"}}};
  return environment;
}

}  // namespace

GitRun run_git(platform::ProcessRunner& processes, const GitHooksFolder& hooks, std::string_view repository,
               const std::vector<std::string>& args, uint64_t timeout_ms) {
  auto folder = processes.path_argument(repository);
  if (!folder) return {};
  // "/dev/null" would do on this host, but Git for Windows reads it as "\dev\null" on the current
  // drive, a folder anyone may create.
  std::vector<std::string> line = {"--no-pager", "-c", "core.hooksPath=" + hooks.path};
  for (const char* setting : kInertSettings) {
    line.emplace_back("-c");
    line.emplace_back(setting);
  }
  for (const char* part : {"-C", folder->c_str(), "--git-dir=.git"}) line.emplace_back(part);
  line.insert(line.end(), args.begin(), args.end());
  auto ran = processes.run_with_environment("git", line, timeout_ms, inert_environment());
  if (!ran && ran.error().description == platform::process_stopped_text()) return {GitRun::Status::Stopped, {}};
  if (!ran) return {};
  if (ran->exit_code != 0) return {GitRun::Status::Failed, {}};
  return {GitRun::Status::Done, std::string(trim_space(platform::to_valid_utf8(ran->out)))};
}

Expected<GitHooksFolder, platform::IoError> empty_hooks_folder(const platform::LocalData& data) {
  auto folder = data.folder(std::string(kAppIdentifier) + "/no-git-hooks");
  if (!folder) return folder.error();
  return GitHooksFolder{*folder};
}

LeftoverRefs list_leftover_refs(platform::ProcessRunner& processes, const GitHooksFolder& hooks,
                                std::string_view repository) {
  LeftoverRefs found;
  auto backups = run_git(processes, hooks, repository, {"for-each-ref", "--format=%(refname)", "refs/original"});
  found.listing = backups.status;
  if (backups.status == GitRun::Status::Done) {
    for (std::string_view line : output_lines(backups.output)) {
      if (!line.empty()) found.refs.emplace_back(line);
    }
  }
  auto stash = run_git(processes, hooks, repository, {"rev-parse", "--verify", "--quiet", std::string(kStashRef)});
  if (stash.status != GitRun::Status::Done) return found;
  auto entries = run_git(processes, hooks, repository, {"stash", "list"});
  if (entries.status != GitRun::Status::Done || !entries.output.empty()) return found;
  const std::vector<std::string> stash_ref = {std::string(kStashRef)};
  if (held_only_by(processes, hooks, repository, stash_ref) == 0u) found.refs.emplace_back(kStashRef);
  return found;
}

std::optional<uint64_t> held_only_by(platform::ProcessRunner& processes, const GitHooksFolder& hooks,
                                     std::string_view repository, const std::vector<std::string>& refs) {
  std::vector<std::string> args = {"rev-list", "--objects", "--disk-usage"};
  args.insert(args.end(), refs.begin(), refs.end());
  args.emplace_back("--not");
  // A ref name holds none of the characters a pattern gives a meaning to, so each excludes itself.
  for (const auto& ref : refs) args.push_back("--exclude=" + ref);
  for (const char* reached : {"--all", "--reflog", "--indexed-objects", "--"}) args.emplace_back(reached);
  auto counted = run_git(processes, hooks, repository, args);
  if (counted.status != GitRun::Status::Done) return std::nullopt;
  uint64_t bytes = 0;
  const std::string& text = counted.output;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bytes);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return bytes;
}

bool holds_git_folder(const platform::FileSystem& fs, std::string_view repository) {
  auto meta = fs.metadata(win_path::join(repository, ".git"), false);
  return meta && meta->is_directory() && !meta->is_name_surrogate();
}

}  // namespace kelpa
