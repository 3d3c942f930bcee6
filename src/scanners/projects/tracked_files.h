// What a repository says of the files below some of its folders, asked of git itself through
// run_git (no hooks, fsmonitor, pager or helpers) in one listing for all of them, each folder given
// as a literal path that ignores letter case, so no name in it is read as a pattern and no other
// spelling escapes the question.
//   build\ holding the tracked build.js            => Tracked
//   dist\ that .gitignore names, or empty          => Ignored
//   out\ holding files git neither tracks nor ignores => Untracked
//   git missing, failing or given up               => Unknown
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/processes.h"
#include "scanners/projects/git_refs.h"

namespace kelpa {

enum class Tracking { Tracked, Ignored, Untracked, Unknown };

// The state of each of `folders`, all below `repository`, in their order. One git run answers for
// every folder, unless their paths together outgrow what one command line safely holds. A file
// git lists that no folder can be told to hold counts against every folder of its run: tracked
// ones make them all Tracked, the others Untracked.
std::vector<Tracking> folders_tracking(platform::ProcessRunner& processes, const GitHooksFolder& hooks,
                                       std::string_view repository, const std::vector<std::string>& folders);

}  // namespace kelpa
