// Real git repositories built in temp folders by Debian's git, in the states that leave refs
// behind: a history rewrite that keeps a large file alive under refs/original, a stash ref whose
// stash list is empty, and a stash that still has entries; and the work a user can still recover
// through the reflogs.
#pragma once
#ifndef _WIN32

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/posix/posix_processes.h"

namespace kelpa::testing {

// git in `dir`, with a fixed identity and no user or system configuration; its trimmed output.
// A git that fails fails the test.
inline std::string git(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> line = {"GIT_CONFIG_NOSYSTEM=1",
                                   "GIT_CONFIG_GLOBAL=/dev/null",
                                   "FILTER_BRANCH_SQUELCH_WARNING=1",
                                   "git",
                                   "-C",
                                   dir.string(),
                                   "-c",
                                   "user.name=Kelpa Test",
                                   "-c",
                                   "user.email=test@kelpa.invalid",
                                   "-c",
                                   "init.defaultBranch=main"};
  line.insert(line.end(), args.begin(), args.end());
  platform::PosixProcessRunner runner;
  auto ran = runner.run("env", line, 120'000);
  EXPECT_TRUE(ran && ran->exit_code == 0) << "git " << args.front() << ": " << (ran ? ran->err : "did not run");
  if (!ran) return {};
  std::string out = ran->out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

inline void write_file(const std::filesystem::path& path, size_t bytes, char fill = 'x') {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(bytes, fill);
}

// Random bytes, so git cannot compress the file away.
inline void write_noise(const std::filesystem::path& path, size_t bytes, unsigned seed) {
  std::string data(bytes, '\0');
  uint64_t state = seed * 6364136223846793005ull + 1442695040888963407ull;
  for (char& c : data) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    c = static_cast<char>(state >> 56);
  }
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

// Two commits on main and on a second branch; then a 2 MB file is cut out of both histories, so
// refs/original/refs/heads/main and .../side hold it alive.
inline void rewritten_repo(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  git(dir, {"init", "-q"});
  write_noise(dir / "big.bin", 2'000'000, 7);
  write_file(dir / "a.txt", 10);
  git(dir, {"add", "."});
  git(dir, {"commit", "-q", "-m", "one"});
  write_file(dir / "a.txt", 20);
  git(dir, {"commit", "-q", "-a", "-m", "two"});
  git(dir, {"branch", "side"});
  git(dir,
      {"filter-branch", "-f", "--index-filter", "git rm -q --cached --ignore-unmatch big.bin", "--", "main", "side"});
  git(dir, {"gc", "-q"});
}

// rewritten_repo as it is a month after the rewrite: the reflog entries of the old history have
// expired and its objects are older than any grace period, so only the backup refs hold them.
inline void old_rewrite_repo(const std::filesystem::path& dir) {
  rewritten_repo(dir);
  git(dir, {"reflog", "expire", "--expire=now", "--expire-unreachable=now", "--all"});
  const auto month_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 30);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / ".git/objects")) {
    if (entry.is_regular_file()) std::filesystem::last_write_time(entry.path(), month_ago);
  }
}

// Commits that only the reflogs still reach: one on a branch deleted by mistake, one dropped by
// "reset --hard". Each adds a file of its own; the repository is left on main as it was.
struct RecoverableWork {
  std::string deleted_branch;
  std::string reset_away;
};
inline RecoverableWork recoverable_work(const std::filesystem::path& dir) {
  RecoverableWork work;
  git(dir, {"checkout", "-q", "-b", "idea"});
  write_file(dir / "idea.txt", 40, 'i');
  git(dir, {"add", "idea.txt"});
  git(dir, {"commit", "-q", "-m", "idea"});
  work.deleted_branch = git(dir, {"rev-parse", "HEAD"});
  git(dir, {"checkout", "-q", "main"});
  git(dir, {"branch", "-q", "-D", "idea"});
  write_file(dir / "draft.txt", 50, 'd');
  git(dir, {"add", "draft.txt"});
  git(dir, {"commit", "-q", "-m", "draft"});
  work.reset_away = git(dir, {"rev-parse", "HEAD"});
  git(dir, {"reset", "-q", "--hard", "HEAD~1"});
  return work;
}

// A stash whose log file went missing: "stash list" prints nothing, yet refs/stash still names
// the only copy of the stashed change. Its commit.
inline std::string stash_without_log(const std::filesystem::path& dir) {
  write_noise(dir / "a.txt", 3000, 11);
  git(dir, {"stash", "-q"});
  std::filesystem::remove(dir / ".git/logs/refs/stash");
  return git(dir, {"rev-parse", "refs/stash"});
}

// A repository whose refs/stash remains after its stash entries were expired.
inline void empty_stash_repo(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  git(dir, {"init", "-q"});
  write_file(dir / "a.txt", 10);
  git(dir, {"add", "."});
  git(dir, {"commit", "-q", "-m", "one"});
  write_noise(dir / "a.txt", 500'000, 3);
  git(dir, {"stash", "-q"});
  git(dir, {"reflog", "expire", "--expire=now", "--expire-unreachable=now", "--all"});
}

// One commit on main, and two backup refs a history rewrite would leave naming it.
inline void backup_refs_repo(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  git(dir, {"init", "-q"});
  write_file(dir / "a.txt", 10);
  git(dir, {"add", "."});
  git(dir, {"commit", "-q", "-m", "one"});
  for (const char* ref : {"refs/original/refs/heads/main", "refs/original/refs/heads/side"}) {
    git(dir, {"update-ref", ref, "HEAD"});
  }
}

// `entries` stash entries on top of whatever the repository holds.
inline void add_stash_entries(const std::filesystem::path& dir, int entries) {
  for (int i = 0; i < entries; ++i) {
    write_file(dir / "a.txt", 30 + static_cast<size_t>(i), 's');
    git(dir, {"stash", "-q"});
  }
}

}  // namespace kelpa::testing
#endif
