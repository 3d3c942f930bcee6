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

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/progress.h"

namespace kelpa {

// OwnRepository and NoRepository are never the reader's answers: they name a folder that holds a
// repository of its own, which no outer repository answers for, and one no repository holds
// (project_repositories.h).
enum class Tracking { Tracked, Ignored, Untracked, Unknown, OwnRepository, NoRepository };

class RepositoryReader;

// One repository (the folder holding ".git"), opened once and then asked about paths below it as
// often as needed.
class RepositoryTracking {
 public:
  RepositoryTracking(const platform::Platform& platform, std::string_view repository, ProgressContext& context);
  ~RepositoryTracking();
  RepositoryTracking(const RepositoryTracking&) = delete;
  RepositoryTracking& operator=(const RepositoryTracking&) = delete;

  // The state of each of `paths` (folders, or files beside them), in their order; all Unknown when
  // the repository cannot be read, or safely. An index entry whose path cannot be compared with
  // them counts as a tracked file in each. A cancelled scan leaves the paths it has not settled
  // Unknown.
  std::vector<Tracking> states(const std::vector<std::string>& paths);

 private:
  const platform::ProcessRunner& processes_;
  std::unique_ptr<RepositoryReader> reader_;  // none when the repository cannot be read
};

}  // namespace kelpa
