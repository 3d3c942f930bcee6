// What a repository says of the files below some of its folders, read in process through libgit2:
// its index once for every folder, then its ignore rules for the folders no tracked file lies in.
// Nothing in a repository can make libgit2 run a program, and each file it will open is first
// opened the platform's way, so a pipe or an oversized file named like one never holds the scan.
// Index paths are compared ignoring letter case, so no other spelling escapes the question.
//   build\ holding the tracked build.js               => Tracked
//   dist\ that .gitignore names, or empty             => Ignored
//   out\ holding files git neither tracks nor ignores => Untracked
//   a repository that cannot be read, or safely       => Unknown
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kelpa {

enum class Tracking { Tracked, Ignored, Untracked, Unknown };

// The state of each of `folders`, all below `repository` (the folder holding ".git"), in their
// order. The repository is opened once for all of them. An index entry whose path cannot be
// compared with the folders counts as a tracked file in each.
std::vector<Tracking> folders_tracking(const platform::Platform& platform, std::string_view repository,
                                       const std::vector<std::string>& folders);

}  // namespace kelpa
