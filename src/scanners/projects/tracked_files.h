// What a repository says of the files below one of its folders, asked of git itself through
// run_git (no hooks, fsmonitor, pager or helpers), the folder given as a literal path that ignores
// letter case, so no name in it is read as a pattern and no other spelling escapes the question.
//   build\ holding the tracked build.js            => Tracked
//   dist\ that .gitignore names, or empty          => Ignored
//   out\ holding files git neither tracks nor ignores => Untracked
//   git missing, failing or given up               => Unknown
#pragma once

#include <string_view>

#include "platform/processes.h"
#include "scanners/projects/git_refs.h"

namespace kelpa {

enum class Tracking { Tracked, Ignored, Untracked, Unknown };

Tracking folder_tracking(platform::ProcessRunner& processes, const GitHooksFolder& hooks, std::string_view repository,
                         std::string_view folder);

}  // namespace kelpa
