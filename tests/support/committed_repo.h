// A real repository with one commit, on both builds: Debian's git on POSIX, libgit2 in process on
// Windows, as Wine has no git program.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include "support/libgit2_repo.h"
#else
#include "support/git_repo.h"
#endif

namespace kelpa::testing {

// Without `files`, every file the .gitignore rules leave, as "git add ." takes them; with them,
// exactly those ('/' between names, below `dir`), whatever the rules say, as "git add -f" does.
inline void commit_files(const std::filesystem::path& dir, const std::vector<std::string>& files = {}) {
#ifdef _WIN32
  commit_with_libgit2(dir, files);
#else
  std::vector<std::string> add = {"add", "-f", "--"};
  if (files.empty()) {
    add = {"add", "."};
  } else {
    add.insert(add.end(), files.begin(), files.end());
  }
  git(dir, {"init", "-q"});
  git(dir, add);
  git(dir, {"commit", "-q", "-m", "sources"});
#endif
}

}  // namespace kelpa::testing
