// Real git repositories for the Windows build, made in process by libgit2 as Wine has no git
// program: a folder's files added and committed once, as "git init; git add; git commit" would.
// The POSIX suites make theirs with Debian's git (support/git_repo.h).
#pragma once
#ifdef _WIN32

#include <git2.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace kelpa::testing {

namespace libgit2_detail {

// libgit2's own message for the call that failed, into the test's failure.
inline bool ok(int code, const char* what) {
  if (code == 0) return true;
  const git_error* error = git_error_last();
  ADD_FAILURE() << what << ": " << (error != nullptr && error->message != nullptr ? error->message : "failed");
  return false;
}

struct Free {
  void operator()(git_repository* p) const { git_repository_free(p); }
  void operator()(git_index* p) const { git_index_free(p); }
  void operator()(git_tree* p) const { git_tree_free(p); }
  void operator()(git_signature* p) const { git_signature_free(p); }
};

inline std::string utf8(const std::filesystem::path& path) {
  auto text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace libgit2_detail

// Makes `dir` a repository on branch main with one commit by a fixed identity and date. Without
// `files` it commits every file the .gitignore rules leave, as "git add ." does; with them, exactly
// those files ('/' between names, below `dir`), whatever the rules say, as "git add -f" does. No
// user or system settings are read. A step that fails fails the test.
inline void commit_with_libgit2(const std::filesystem::path& dir, const std::vector<std::string>& files = {}) {
  using libgit2_detail::Free;
  using libgit2_detail::ok;
  git_libgit2_init();
  for (int level :
       {GIT_CONFIG_LEVEL_PROGRAMDATA, GIT_CONFIG_LEVEL_SYSTEM, GIT_CONFIG_LEVEL_XDG, GIT_CONFIG_LEVEL_GLOBAL}) {
    git_libgit2_opts(GIT_OPT_SET_SEARCH_PATH, level, "");
  }
  git_repository_init_options options = GIT_REPOSITORY_INIT_OPTIONS_INIT;
  options.flags = GIT_REPOSITORY_INIT_MKPATH;
  options.initial_head = "main";
  git_repository* made = nullptr;
  if (!ok(git_repository_init_ext(&made, libgit2_detail::utf8(dir).c_str(), &options), "init")) return;
  std::unique_ptr<git_repository, Free> repository(made);

  git_index* opened = nullptr;
  if (!ok(git_repository_index(&opened, made), "index")) return;
  std::unique_ptr<git_index, Free> index(opened);
  if (files.empty()) {
    char everything[] = "*";
    char* pattern = everything;
    git_strarray all = {&pattern, 1};
    if (!ok(git_index_add_all(opened, &all, GIT_INDEX_ADD_DEFAULT, nullptr, nullptr), "add")) return;
  } else {
    for (const auto& file : files) {
      if (!ok(git_index_add_bypath(opened, file.c_str()), ("add " + file).c_str())) return;
    }
  }
  if (!ok(git_index_write(opened), "write index")) return;

  git_oid tree_id;
  if (!ok(git_index_write_tree(&tree_id, opened), "write tree")) return;
  git_tree* looked_up = nullptr;
  if (!ok(git_tree_lookup(&looked_up, made, &tree_id), "tree")) return;
  std::unique_ptr<git_tree, Free> tree(looked_up);
  git_signature* signed_by = nullptr;
  if (!ok(git_signature_new(&signed_by, "Kelpa Test", "test@kelpa.invalid", 1'700'000'000, 0), "identity")) return;
  std::unique_ptr<git_signature, Free> identity(signed_by);
  git_oid commit_id;
  ok(git_commit_create(&commit_id, made, "HEAD", signed_by, signed_by, nullptr, "sources", looked_up, 0, nullptr),
     "commit");
}

}  // namespace kelpa::testing
#endif
