// Leftover git refs with Debian's real git on repositories built in temp folders: what the scan
// reports, what the clean removes and keeps, and what each kind of trouble answers.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "clean/clean_files.h"
#include "clean_fixture.h"
#include "scan/walkers.h"
#include "scanners/projects/git_refs.h"
#include "scanners/projects/git_refs_scan.h"
#include "support/git_repo.h"
#include "support/recording_runner.h"

namespace kelpa {
namespace {

namespace fs = std::filesystem;
using testing::CleanFixture;
using testing::git;
using testing::RecordingRunner;

// Each test gets its own home folder under C:. refs lists ref names through git for-each-ref, all
// refs when no pattern is given, so an empty string means none matched. scan runs with a progress
// that is never cancelled. clean runs clean_files on the fixture's platform unless another is
// passed, and unwraps the result, so a failed call stops the test there.
class GitRefs : public ::testing::Test {
 protected:
  fs::path repo(const std::string& relative) const { return f.host("Users/ana/" + relative); }
  std::string refs(const std::string& relative, const std::string& pattern = "") {
    return git(repo(relative), {"for-each-ref", "--format=%(refname)", pattern.empty() ? "refs" : pattern});
  }
  ScanCategory scan(const std::vector<std::string>& projects) {
    std::atomic<bool> cancel{false};
    ProgressContext progress(f.sink, f.clock, cancel, "scan-progress");
    return scan_git_refs(f.platform, projects, progress);
  }
  CleanResult clean(const std::vector<std::string>& paths, platform::Platform* platform = nullptr) {
    return clean_files(platform ? *platform : f.platform, f.sink, {paths, std::nullopt, true, {}}).value();
  }
  // The whole on-disk size of the repository's .git, used as an upper bound and to measure what a
  // clean freed.
  uint64_t git_size(const std::string& relative) {
    return dir_size_on_disk(f.platform, CleanFixture::windows(relative + "/.git"), 0);
  }

  CleanFixture f;
};

// The size is what only the leftover refs hold: nothing while main's reflog still reaches the old
// history, the cut-out file once that has expired; never the whole ".git".
TEST_F(GitRefs, ARewrittenHistoryAndADeadStashMakeOneItemWithThreeRefsSizedByWhatOnlyTheyHold) {
  // shop gets backup refs for main and side, plus a stash whose only entry is gone once every
  // reflog expires; branch applied still holds the stash commit, giving three dead refs. one keeps
  // only main's backup and its reflog, so it counts one ref of size 0. The folder without git
  // gives no item.
  testing::rewritten_repo(repo("Development/shop"));
  testing::add_stash_entries(repo("Development/shop"), 1);
  git(repo("Development/shop"), {"branch", "applied", "refs/stash"});
  git(repo("Development/shop"), {"reflog", "expire", "--expire=now", "--all"});
  testing::rewritten_repo(repo("Development/one"));
  git(repo("Development/one"), {"update-ref", "-d", "refs/original/refs/heads/side"});
  f.folder("Development/no-git");

  auto category = scan({f.windows("Development/no-git"), f.windows("Development/one"), f.windows("Development/shop")});

  ASSERT_EQ(category.items.size(), 2u) << Json(category).dump();
  const ScanItem& shop = category.items[0];
  const ScanItem& one = category.items[1];
  EXPECT_EQ(shop.category_name, "shop \u2014 3 dead refs");
  EXPECT_EQ(one.category_name, "one \u2014 1 dead ref");
  const std::string path = "gitrefs://" + f.windows("Development/shop");
  EXPECT_EQ(shop.path, path);
  EXPECT_GT(shop.size, 1'900'000u);
  EXPECT_LT(shop.size, git_size("Development/shop"));
  EXPECT_EQ(one.size, 0u) << "main's reflog still holds the old history";
  // Sub-items come in name order, each pointing at the repository's gitrefs path with size 0.
  EXPECT_EQ(Json(shop.sub_items), Json::parse(R"([
    {"name":"refs/original/refs/heads/main","path":)" +
                                              Json(path).dump() + R"(,"size":0,"type":"directory"},
    {"name":"refs/original/refs/heads/side","path":)" +
                                              Json(path).dump() + R"(,"size":0,"type":"directory"},
    {"name":"refs/stash","path":)" + Json(path).dump() +
                                              R"(,"size":0,"type":"directory"}])"));
  EXPECT_EQ(shop.reclaim, Reclaim::Costly);
  EXPECT_EQ(shop.explanation, std::string(kGitRefsExplanation));
  EXPECT_EQ(category.size, shop.size + one.size);
}

TEST_F(GitRefs, StashEntriesLinkedWorktreesAndQuietRepositoriesGiveNoItemAndRunNoGitWithoutASign) {
  f.folder("p");
  git(repo("p"), {"init", "-q", "stashed"});
  testing::write_file(repo("p/stashed/a.txt"), 5);
  git(repo("p/stashed"), {"add", "."});
  git(repo("p/stashed"), {"commit", "-q", "-m", "one"});
  testing::add_stash_entries(repo("p/stashed"), 2);
  git(repo("p/stashed"), {"worktree", "add", "-q", "../linked"});
  git(repo("p/stashed"), {"update-ref", "refs/original/refs/heads/main", "HEAD"});
  git(repo("p"), {"init", "-q", "quiet"});
  // The packed line names refs/heads/original-idea, which mentions original but lies outside
  // refs/original. So it is no sign, and quiet must run no git.
  std::ofstream(repo("p/quiet/.git/packed-refs")) << "# pack-refs with: peeled\n0000 refs/heads/original-idea\n";
  RecordingRunner runner(f.processes);
  platform::Platform recorded{
      .env = f.env, .fs = f.fs, .clock = f.clock, .local_data = f.local_data, .processes = runner};

  std::atomic<bool> cancel{false};
  ProgressContext progress(f.sink, f.clock, cancel, "scan-progress");
  // stashed still has two live stash entries, so only its refs/original backup counts. linked
  // shares stashed's refs through its worktree, yet gives no item.
  auto category = scan_git_refs(recorded, {f.windows("p/quiet"), f.windows("p/linked"), f.windows("p/stashed")},
                                progress);

  ASSERT_EQ(category.items.size(), 1u);
  EXPECT_EQ(category.items[0].category_name, "stashed \u2014 1 dead ref");
  // Only the repository with a sign ran git: the listing, the stash test and the stash listing.
  EXPECT_EQ(runner.git_commands(),
            (std::vector<std::string>{"for-each-ref --format=%(refname) refs/original",
                                      "rev-parse --verify --quiet refs/stash", "stash list",
                                      "rev-list --objects --disk-usage refs/original/refs/heads/main --not "
                                      "--exclude=refs/original/refs/heads/main --all --reflog --indexed-objects --"}));
}

TEST_F(GitRefs, ASignInPackedRefsAloneMakesACandidate) {
  testing::rewritten_repo(repo("packed"));
  // Packing moves the loose ref files into packed-refs, so the scan must find its sign there
  // alone. main and side still make two refs.
  git(repo("packed"), {"pack-refs", "--all"});
  ASSERT_FALSE(fs::exists(repo("packed/.git/refs/original/refs/heads/main")));
  auto category = scan({f.windows("packed")});
  ASSERT_EQ(category.items.size(), 1u);
  EXPECT_EQ(category.items[0].category_name, "packed \u2014 2 dead refs");
}

TEST_F(GitRefs, ACancelledScanStopsBeforeTheNextProject) {
  testing::rewritten_repo(repo("r"));
  // The flag is set before the call, so not even the first project is looked at.
  std::atomic<bool> cancel{true};
  ProgressContext progress(f.sink, f.clock, cancel, "scan-progress");
  EXPECT_TRUE(scan_git_refs(f.platform, {f.windows("r")}, progress).items.empty());
}

// Only the listed refs go. Every reflog stays with what it reaches: a commit of a branch deleted by
// mistake, one dropped by "reset --hard", a fresh rewrite's old history. What only the backup refs
// held, and held past every grace period, leaves ".git".
TEST_F(GitRefs, CleaningRemovesOnlyTheRefsAndKeepsEveryReflogAndWhatItReaches) {
  // big carries an old rewrite whose backup alone holds a 2 MB file, next to recoverable work that
  // only reflogs reach. shop gets a fresh rewrite and three live stash entries.
  testing::old_rewrite_repo(repo("big"));
  const testing::RecoverableWork work = testing::recoverable_work(repo("big"));
  const std::string reflog_before = git(repo("big"), {"reflog", "--format=%H %gs"});
  testing::rewritten_repo(repo("shop"));
  const std::string old_main = git(repo("shop"), {"rev-parse", "refs/original/refs/heads/main"});
  testing::add_stash_entries(repo("shop"), 3);
  const std::string stash_before = git(repo("shop"), {"stash", "list", "--format=%H %gs"});
  const uint64_t before = git_size("big");

  auto r = clean({"gitrefs://" + f.windows("big"), "gitrefs://" + f.windows("shop")});

  EXPECT_TRUE(r.errors.empty()) << Json(r).dump();
  EXPECT_EQ(refs("big", "refs/original"), "");
  EXPECT_EQ(refs("shop", "refs/original"), "");
  // The reflog and the commits it reaches must survive; each cat-file -e asks git whether the
  // object still exists.
  EXPECT_EQ(git(repo("big"), {"reflog", "--format=%H %gs"}), reflog_before);
  for (const std::string& commit : {work.deleted_branch, work.reset_away}) {
    git(repo("big"), {"cat-file", "-e", commit + "^{tree}"});
  }
  git(repo("shop"), {"cat-file", "-e", old_main});
  EXPECT_EQ(git(repo("shop"), {"stash", "list", "--format=%H %gs"}), stash_before);
  const uint64_t after = git_size("big");
  // The drop must exceed 1,500,000 bytes, and the reported amount must cover at least the measured
  // drop.
  EXPECT_LT(after + 1'500'000, before) << "the 2 MB file only the backup refs held is gone";
  EXPECT_GE(r.reclaimed_bytes, before - after);
  git(repo("big"), {"fsck", "--no-progress", "--strict"});
  git(repo("shop"), {"fsck", "--no-progress", "--strict"});
  EXPECT_EQ(git(repo("big"), {"log", "--format=%s", "main"}), "two\none");
  // Nothing went through the file remover and no trash folder was made: git alone removed the
  // refs.
  EXPECT_TRUE(f.remover.calls.empty());
  EXPECT_FALSE(fs::exists(f.trash_files()));
}

// An existing refs/stash always names a stash commit: it is a dead ref only when everything that
// commit holds is reached from elsewhere too, whatever its stash list says.
TEST_F(GitRefs, AStashRefIsOfferedAndRemovedOnlyWhenItHoldsNothingOfItsOwn) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;
    bool dead;
  };
  // Every case ends with an empty stash list and a refs/stash. Only a stash commit whose content a
  // branch also holds is dead. With no log, or with its entries expired, the commit alone holds
  // its content, so the ref stays.
  const std::vector<Case> cases = {
      {"log-missing", [](const fs::path& dir) { testing::stash_without_log(dir); }, false},
      {"entries-expired", [](const fs::path&) {}, false},
      {"held-by-a-branch",
       [](const fs::path& dir) {
         testing::stash_without_log(dir);
         git(dir, {"branch", "applied", "refs/stash"});
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::empty_stash_repo(repo(c.name));
    c.make(repo(c.name));
    ASSERT_EQ(git(repo(c.name), {"stash", "list"}), "");
    const std::string stash = git(repo(c.name), {"rev-parse", "refs/stash"});
    EXPECT_EQ(scan({f.windows(c.name)}).items.size(), c.dead ? 1u : 0u);

    const std::string path = "gitrefs://" + f.windows(c.name);
    // Whatever is removed, nothing counts as sent to the trash. The stash commit's second parent
    // must still exist afterwards, as cat-file and fsck check.
    auto r = clean_files(f.platform, f.sink, {{path}, std::vector<std::string>{path}, false, {}}).value();

    EXPECT_TRUE(r.errors.empty()) << Json(r).dump();
    EXPECT_EQ(r.trashed_bytes, 0u);
    EXPECT_EQ(refs(c.name, "refs/stash"), c.dead ? "" : "refs/stash");
    git(repo(c.name), {"cat-file", "-e", stash + "^2"});
    git(repo(c.name), {"fsck", "--no-progress"});
  }
}

TEST_F(GitRefs, RefNamesWithOddCharactersAreListedAndRemovedIntact) {
  testing::rewritten_repo(repo("odd"));
  // The name holds quotes, command substitution, shell separators and non-ASCII bytes. If a shell
  // ever ran it, a file named pwned would appear in the repository.
  const std::string odd = "refs/original/refs/heads/o'dd\"$(touch${IFS}pwned)&;|<x>`#%\xc3\xa9";
  git(repo("odd"), {"update-ref", odd, "main"});
  auto category = scan({f.windows("odd")});
  ASSERT_EQ(category.items.size(), 1u);
  EXPECT_EQ(category.items[0].sub_items.size(), 3u);
  // In name order, this name falls between main and side.
  EXPECT_EQ(category.items[0].sub_items[1].name, odd);

  auto r = clean({"gitrefs://" + f.windows("odd")});
  EXPECT_TRUE(r.errors.empty()) << Json(r).dump();
  EXPECT_EQ(refs("odd", "refs/original"), "");
  EXPECT_FALSE(fs::exists(repo("odd/pwned")));
}

TEST_F(GitRefs, RefsThatAreGoneSinceTheScanFreeNothingAndRunNothingMore) {
  // Both backup refs go before the clean, so the listing finds nothing and no size query or
  // deletion follows.
  testing::rewritten_repo(repo("r"));
  for (const char* ref : {"refs/original/refs/heads/main", "refs/original/refs/heads/side"}) {
    git(repo("r"), {"update-ref", "-d", ref});
  }
  RecordingRunner runner(f.processes);
  platform::Platform recorded{.env = f.env,
                              .fs = f.fs,
                              .clock = f.clock,
                              .local_data = f.local_data,
                              .remover = f.remover,
                              .recycle_bin = f.real_trash,
                              .processes = runner};
  auto r = clean({"gitrefs://" + f.windows("r")}, &recorded);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(r.reclaimed_bytes, 0u);
  EXPECT_EQ(runner.git_commands(), (std::vector<std::string>{"for-each-ref --format=%(refname) refs/original",
                                                             "rev-parse --verify --quiet refs/stash"}));
}

TEST_F(GitRefs, EachTroubleAnswersItsMessageAndTouchesNothing) {
  // The home folder is itself a repository with a backup ref: no clean below it may reach it.
  testing::rewritten_repo(f.host("Users/ana"));
  const std::string home_refs = refs("", "refs/original");
  f.folder("p/plain");
  fs::create_directories(repo("p/fake/.git/refs/original"));
  testing::rewritten_repo(repo("p/real"));
  git(repo("p/real"), {"worktree", "add", "-q", "../linked"});
  testing::rewritten_repo(f.host("Users/bob/repo"));
  fs::create_directories(repo("p/via-link"));
  fs::create_directory_symlink(f.host("Users/bob/repo/.git"), repo("p/via-link/.git"));
  const std::string bob_refs = git(f.host("Users/bob/repo"), {"for-each-ref", "refs/original"});

  // plain has no .git, vanished does not exist, and linked holds a worktree's .git file.
  // via-link's .git links to another user's repository, and fake has a .git folder that git cannot
  // read. The first four are reported as not a repository, fake as a failed listing.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"p/plain", "Not a git repository: " + f.windows("p/plain")},
      {"p/vanished", "Not a git repository: " + f.windows("p/vanished")},
      {"p/linked", "Not a git repository: " + f.windows("p/linked")},
      {"p/via-link", "Not a git repository: " + f.windows("p/via-link")},
      {"p/fake", "git for-each-ref failed in " + f.windows("p/fake")},
  };
  std::vector<std::string> paths;
  for (const auto& [folder, message] : cases) paths.push_back("gitrefs://" + f.windows(folder));
  auto r = clean(paths);

  ASSERT_EQ(r.errors.size(), cases.size()) << Json(r).dump();
  // Errors come back in the order the paths were given, each with its own path.
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(r.errors[i].path, paths[i]);
    EXPECT_EQ(r.errors[i].error, cases[i].second);
  }
  EXPECT_EQ(refs("", "refs/original"), home_refs);
  EXPECT_EQ(git(f.host("Users/bob/repo"), {"for-each-ref", "refs/original"}), bob_refs);
  // The worktree linked to p/real was refused, so p/real's own backup refs remain.
  EXPECT_NE(refs("p/real", "refs/original"), "");
  EXPECT_EQ(r.reclaimed_bytes, 0u);
}

// The Keep List holds for the folder the path really names, also when a link leads there.
TEST_F(GitRefs, ARepositoryOnTheKeepListIsLeftAloneHoweverItIsReached) {
  testing::rewritten_repo(repo("kept"));
  // The clean names the link while the Keep List names the real folder; resolving the link must
  // still find it kept.
  fs::create_directory_symlink(repo("kept"), repo("kept-link"));
  const std::string before = refs("kept");
  const std::string path = "gitrefs://" + f.windows("kept-link");

  auto r = clean_files(f.platform, f.sink, {{path}, std::nullopt, true, {f.windows("kept")}}).value();

  ASSERT_EQ(r.errors.size(), 1u) << Json(r).dump();
  EXPECT_EQ(r.errors[0].error, "Skipped: on your Keep List");
  EXPECT_EQ(refs("kept"), before);
}

TEST_F(GitRefs, ABareRepositoryNamedDotGitIsCleanedLikeAnyOther) {
  // A bare repository whose folder is named .git sits at bare/.git. The push copies main and its
  // backup ref into it, and the item takes its name from the folder bare.
  git(f.host("Users/ana"), {"init", "-q", "--bare", "bare/.git"});
  testing::rewritten_repo(repo("src"));
  git(repo("src"), {"push", "-q", repo("bare/.git").string(), "main",
                    "refs/original/refs/heads/main:refs/original/refs/heads/main"});
  ASSERT_EQ(refs("bare", "refs/original"), "refs/original/refs/heads/main");
  auto category = scan({f.windows("bare")});
  ASSERT_EQ(category.items.size(), 1u);
  EXPECT_EQ(category.items[0].category_name, "bare \u2014 1 dead ref");
  auto r = clean({"gitrefs://" + f.windows("bare")});
  EXPECT_TRUE(r.errors.empty()) << Json(r).dump();
  EXPECT_EQ(refs("bare", "refs/original"), "");
}

TEST_F(GitRefs, WithoutGitTheCleanFailsAndSaysSoInsteadOfFreeingNothing) {
  testing::rewritten_repo(repo("r"));
  // This platform is built without a process runner, so git cannot start. The clean must report
  // that as an error rather than succeed with nothing freed.
  platform::Platform no_git{.env = f.env, .fs = f.fs, .clock = f.clock, .local_data = f.local_data};
  auto r = clean({"gitrefs://" + f.windows("r")}, &no_git);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0].error, "git could not be run in " + f.windows("r"));
  EXPECT_NE(refs("r", "refs/original"), "");
}

}  // namespace
}  // namespace kelpa
#else
#include <gtest/gtest.h>
// Windows builds keep the suite name with a single skipped test.
TEST(GitRefs, OnlyOnPosix) { GTEST_SKIP() << "git runs on the POSIX stand-in; this Windows build has no git to run"; }
#endif
