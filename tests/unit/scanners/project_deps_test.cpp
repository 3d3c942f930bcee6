// Idle projects and their dependency folders: what counts as activity, the 30-day line, the age
// labels, the folders reported and the order of items and rows.
#include "scanners/projects/project_deps.h"

#include <gtest/gtest.h>

#include "project_tree.h"
#ifdef _WIN32
#include "platform/win32/win32_removal.h"
#else
#include "platform/posix/posix_processes.h"
#endif
#include "scan/walkers.h"
#include "scanners/projects/project_activity.h"
#include "support/committed_repo.h"

namespace kelpa {
namespace {

using testing::kDay;
using testing::ProjectTree;

// Ages round down: under 60 days they count in days (59 days 23 hours gives "59 days"); under 365
// days they count in months, where 364 days still gives "12 months"; from there on they count in
// whole years, so 729 days gives "1 year".
TEST(IdleAgeLabel, DaysMonthsAndYearsRoundDown) {
  const std::vector<std::pair<uint64_t, std::string>> cases = {
      {30 * kDay, "30 days"},  {59 * kDay + 23 * 3600, "59 days"},
      {60 * kDay, "2 months"}, {364 * kDay, "12 months"},
      {365 * kDay, "1 year"},  {729 * kDay, "1 year"},
      {730 * kDay, "2 years"}, {3650 * kDay, "10 years"},
  };
  for (const auto& [seconds, label] : cases) EXPECT_EQ(idle_age_label(seconds), label) << seconds;
}

// Activity is the newest of .git/HEAD, .git/index and the source files near the top; files inside
// the heavy folders listed below are ignored even though they are one day old, so the first answer
// is the index's 200 days.
TEST(LastActivity, NewestOfGitTimesAndNearbyFilesLeavingHeavyFoldersOut) {
  ProjectTree t;
  const std::string p = "Users/ana/Development/app/";
  t.file_aged(p + "src/deep/main.js", 10, 400 * kDay);
  t.file_aged(p + ".git/HEAD", 10, 300 * kDay);
  t.file_aged(p + ".git/index", 10, 200 * kDay);
  for (const char* heavy : {".venv/x", "node_modules/x", "target/x", "vendor/x", "venv/x", ".cache/x"}) {
    t.file_aged(p + heavy, 10, 1 * kDay);
  }
  // This file is four folder levels below the project and is not looked at, so the answer stays at
  // the index time.
  t.file_aged(p + "src/a/b/four-levels-down.js", 10, 1 * kDay);
  EXPECT_EQ(last_activity(t.fs, t.win(p)), t.now - 200 * kDay);

  // One level shallower, the same one-day-old file is counted and becomes the newest time.
  t.file_aged(p + "src/a/three-levels-down.js", 10, 1 * kDay);
  EXPECT_EQ(last_activity(t.fs, t.win(p)), t.now - 1 * kDay);
}

// newest_source_mtime takes a depth and a budget passed by reference and counts every entry it
// looks at; the 499 files plus the sub folder make 500 entries, so the budget ends at exactly
// zero.
TEST(LastActivity, TheProbeLooksAtFiveHundredEntriesAtMost) {
  ProjectTree t;
  const std::string p = "Users/ana/Development/big/";
  for (int i = 0; i < 499; ++i) t.file_aged(p + "f" + std::to_string(i), 1, 100 * kDay);
  t.file_aged(p + "sub/fresh.txt", 1, 1 * kDay);
  uint32_t budget = 500;
  // 500 entries in the project and one below: the sub-folder is reached only when it is listed
  // before the budget runs out, so the answer is either time, never a third.
  uint64_t newest = newest_source_mtime(t.fs, t.win(p), 0, budget);
  EXPECT_TRUE(newest == t.now - kDay || newest == t.now - 100 * kDay) << newest;
  EXPECT_EQ(budget, 0u);
}

// 2'592'000 seconds is exactly 30 days: "exactly" is reported; "almost" is one second short
// because its package.json is newer than its dependencies; "ageless" has no known time; "future"
// has a time after now despite 400-day-old dependencies; "empty-deps" has a dependency folder with
// no file in it.
TEST(ScanProjectDeps, OnlyProjectsIdleThirtyDaysWithAKnownAgeAreReported) {
  ProjectTree t;
  const std::string d = "Users/ana/Development/";
  t.file_aged(d + "exactly/package.json", 10, 2'592'000);
  t.file_aged(d + "exactly/node_modules/a/index.js", 3000, 2'592'000);
  t.file_aged(d + "almost/package.json", 10, 2'591'999);
  t.file_aged(d + "almost/node_modules/a/index.js", 3000, 2'592'000);
  t.file_aged(d + "ageless/node_modules/a/index.js", 3000, 0);
  // file_aged with age 0 sets the time to now, so the time is put back to 0 afterwards to leave
  // this project without a known age.
  t.set_mtime(d + "ageless/node_modules/a/index.js", 0);
  t.folder(d + "ageless/.git");
  t.file_aged(d + "future/package.json", 10, 0);
  t.set_mtime(d + "future/package.json", t.now + kDay);
  t.file_aged(d + "future/node_modules/x", 3000, 400 * kDay);
  t.file_aged(d + "empty-deps/package.json", 10, 90 * kDay);
  t.folder(d + "empty-deps/node_modules/nothing");

  std::vector<std::string> projects;
  for (const char* p : {"exactly", "almost", "ageless", "future", "empty-deps"}) projects.push_back(t.win(d + p));
  auto category = scan_project_deps(t.platform, projects, t.now, t.progress);

  ASSERT_EQ(category.items.size(), 1u);
  EXPECT_EQ(category.items[0].category_name, "exactly \u2014 idle 30 days");
  EXPECT_EQ(category.items[0].path, t.win(d + "exactly"));
}

// Items are ordered by total size (ios 90000, php 59000, ruby 1000) and rows by size within an
// item; a Pods or vendor folder counts only beside its marker, a Podfile for Pods and a
// composer.json or Gemfile for vendor, while node_modules and .venv count here with no marker.
TEST(ScanProjectDeps, ItemsAndRowsComeLargestFirstWithTheirSizes) {
  ProjectTree t;
  const std::string d = "Users/ana/Development/";
  t.file_aged(d + "php/composer.json", 10, 100 * kDay);
  t.file_aged(d + "php/vendor/lib/a.php", 20000, 100 * kDay);
  t.file_aged(d + "php/node_modules/x.js", 9000, 100 * kDay);
  t.file_aged(d + "php/.venv/Lib/x.py", 30000, 100 * kDay);
  t.file_aged(d + "php/Pods/x", 30000, 100 * kDay);  // no Podfile: not a dependency folder here
  t.file_aged(d + "ios/Podfile", 10, 800 * kDay);
  t.file_aged(d + "ios/Pods/lib/a.m", 90000, 800 * kDay);
  t.file_aged(d + "ios/vendor/x", 5000, 800 * kDay);  // no composer.json or Gemfile
  t.file_aged(d + "ruby/Gemfile", 10, 40 * kDay);
  t.file_aged(d + "ruby/composer.json", 10, 40 * kDay);
  // Ruby has both a Gemfile and a composer.json, yet its vendor folder is listed only once.
  t.file_aged(d + "ruby/vendor/x", 1000, 40 * kDay);

  std::vector<std::string> projects = {t.win(d + "ruby"), t.win(d + "php"), t.win(d + "ios")};
  auto category = scan_project_deps(t.platform, projects, t.now, t.progress);

  // Expected sizes are measured through the same platform call, so the checks hold whatever the
  // file system rounds a file up to.
  auto size = [&](const std::string& folder) { return dir_size_on_disk(t.platform, t.win(d + folder), 0); };
  ASSERT_EQ(category.items.size(), 3u);
  const auto& ios = category.items[0];
  const auto& php = category.items[1];
  const auto& ruby = category.items[2];
  EXPECT_EQ(ios.category_name, "ios \u2014 idle 2 years");
  EXPECT_EQ(php.category_name, "php \u2014 idle 3 months");
  EXPECT_EQ(ruby.category_name, "ruby \u2014 idle 40 days");
  ASSERT_EQ(php.sub_items.size(), 3u);
  EXPECT_EQ(php.sub_items[0].name, ".venv");
  EXPECT_EQ(php.sub_items[1].name, "vendor");
  EXPECT_EQ(php.sub_items[2].name, "node_modules");
  EXPECT_EQ(php.sub_items[2].path, t.win(d + "php/node_modules"));
  EXPECT_EQ(php.sub_items[2].type, "directory");
  EXPECT_EQ(php.size, size("php/.venv") + size("php/vendor") + size("php/node_modules"));
  ASSERT_EQ(ios.sub_items.size(), 1u);
  EXPECT_EQ(ios.sub_items[0].name, "Pods");
  ASSERT_EQ(ruby.sub_items.size(), 1u);
  EXPECT_EQ(ruby.sub_items[0].name, "vendor");
  EXPECT_EQ(category.size, ios.size + php.size + ruby.size);
  for (const auto& item : category.items) {
    EXPECT_EQ(item.reclaim, Reclaim::Costly);
    EXPECT_EQ(item.explanation, std::string(kProjectDepsExplanation));
  }
}

// A dependency folder holding what the user keeps there is never offered whole: files its
// repository (Debian's git; libgit2 itself under Wine) tracks or does not ignore, or files at a
// virtual environment's top that its tools did not write. Only its other top folders are offered,
// and the item says what stays; nothing where the repository cannot be read.
TEST(ScanProjectDeps, WhatTheUserKeepsInADependencyFolderStays) {
  using Files = std::vector<std::string>;
  // In both file lists an entry "path=text" writes that text to the path, and a plain path gets a
  // 3000-byte file.
  struct Case {
    std::string name;
    Files tracked;  // committed, whatever .gitignore says; no repository when empty
    Files loose;    // written after the commit and never added
    std::vector<std::string> offered;
    std::string left;  // what the explanation says after its fixed text
  };
  // A .gitignore ignoring everything, headed by the comment line a virtual environment tool
  // writes, which lets that file count as written by the environment's tools.
  const std::string venv_ignore = ".gitignore=# created by virtualenv automatically\n*\n";
  const Files venv = {"venv/pyvenv.cfg", "venv/Lib/site-packages/x.py", "venv/Scripts/python.exe", "venv/Include/x.h",
                      "venv/share/jupyter/k.json"};
  auto with = [](Files files, const Files& more) {
    files.insert(files.end(), more.begin(), more.end());
    return files;
  };
  // Rows name sub-folders ("vendor\\bundle") when only part of a folder is offered and the folder
  // itself when all of it is; "left" lists what stays in sorted order, once for each reason, with
  // the tools' reason before the repository's, as the last case shows.
  const std::vector<Case> cases = {
      {"a Rails app's pinned JavaScript beside its installed gems",
       {"Gemfile", ".gitignore=/vendor/bundle\n", "vendor/javascript/chart.js", "vendor/.keep"},
       {"vendor/javascript/my-patched-lib.js", "vendor/bundle/ruby/3.2.0/gems/rack/rack.rb"},
       {"vendor\\bundle"},
       " Left in vendor: .keep and javascript, which your repository tracks or does not ignore."},
      {"a committed vendor folder", {"composer.json", "vendor/acme/lib/src/A.php", "vendor/autoload.php"}, {}, {}, ""},
      {"new files in a vendor folder no rule ignores",
       {"composer.json"},
       {"vendor/acme/lib/A.php", "vendor/autoload.php"},
       {},
       ""},
      {"an ignored dependency folder",
       {"package.json", ".gitignore=node_modules/\n"},
       {"node_modules/a/i.js"},
       {"node_modules"},
       ""},
      {"a dependency folder that is a repository of its own",
       {"composer.json", ".gitignore=vendor/\n"},
       {"vendor/.git/HEAD", "vendor/lib/A.php"},
       {},
       ""},
      {"an environment and nothing else, no repository",
       {},
       with(venv, {"requirements.txt", "venv/" + venv_ignore}),
       {"venv"},
       ""},
      {"an environment laid out as venv makes it outside Windows, no repository",
       {},
       {"requirements.txt", "venv/pyvenv.cfg", "venv/lib/python3.11/site-packages/x.py", "venv/bin/python",
        "venv/include/x.h"},
       {"venv"},
       ""},
      {"notes and scripts at an environment's top, no repository",
       {},
       with(venv, {"requirements.txt", "venv/experiment_notes.md", "venv/my_scripts/fetch_data.py", "venv/lib64/x"}),
       {"venv\\Include", "venv\\Lib", "venv\\Scripts", "venv\\lib64", "venv\\share"},
       " Left in venv: experiment_notes.md and my_scripts, which the environment's tools did not write."},
      {"a .gitignore of the user's own rules at an environment's top",
       {},
       with(venv, {"requirements.txt", "venv/.gitignore=*.csv\n!keep.csv\n"}),
       {"venv\\Include", "venv\\Lib", "venv\\Scripts", "venv\\share"},
       " Left in venv: .gitignore, which the environment's tools did not write."},
      {"notes in an environment its own .gitignore ignores",
       {"requirements.txt"},
       with(venv, {"venv/" + venv_ignore, "venv/notes.md"}),
       {"venv\\Include", "venv\\Lib", "venv\\Scripts", "venv\\share"},
       " Left in venv: notes.md, which the environment's tools did not write."},
      {"a committed script in an environment whose packages are ignored",
       {"requirements.txt", ".gitignore=/.venv/Lib/\n/.venv/Scripts/\n", ".venv/pyvenv.cfg", ".venv/tools/run.py"},
       {".venv/Lib/site-packages/x.py", ".venv/Scripts/python.exe", ".venv/Include/x.h"},
       {".venv\\Lib", ".venv\\Scripts"},
       " Left in .venv: tools, which the environment's tools did not write. Left in .venv: Include and pyvenv.cfg, "
       "which your repository tracks or does not ignore."},
  };
  const std::string d = "Users/ana/Development/app/";
  for (const auto& c : cases) {
    ProjectTree t;
    auto lay_out = [&](const Files& files) {
      Files names;
      for (const auto& file : files) {
        // Everything before the first '=' is the path and the rest is the file's text.
        size_t equals = file.find('=');
        std::string name = file.substr(0, equals);
        if (equals == std::string::npos) {
          t.file(d + name, 3000);
        } else {
          t.text(d + name, file.substr(equals + 1));
        }
        names.push_back(name);
      }
      return names;
    };
    Files tracked = lay_out(c.tracked);
    // Only tracked files are committed; the loose files are written after the commit, so the
    // repository sees them as untracked.
    if (!tracked.empty()) testing::commit_files(t.host(d), tracked);
    lay_out(c.loose);
    // Aging comes after the commit because the commit writes fresh .git files, and last_activity
    // reads .git times; without it no project would be idle.
    t.age_everything();
#ifdef _WIN32
    platform::Win32ProcessRunner processes;
#else
    // The process runner is what lets the scan ask git about the repository; on POSIX it is given
    // the fixture's drive table.
    platform::PosixProcessRunner processes(t.drives);
#endif

    const platform::Platform platform = t.platform.with_processes(processes);
    // Rows of every item are gathered and sorted so the order of rows does not matter; left takes
    // the explanation after its fixed text, and is left unchanged when no item comes back.
    auto scan = [&](std::string& left) {
      std::vector<std::string> offered;
      for (const auto& item : scan_project_deps(platform, {t.win(d)}, t.now, t.progress).items) {
        for (const auto& row : item.sub_items) offered.push_back(row.name);
        // explanation is dereferenced directly, since every item of this scan carries one, as the
        // previous test checks.
        left = item.explanation->substr(kProjectDepsExplanation.size());
      }
      std::sort(offered.begin(), offered.end());
      return offered;
    };

    std::string left;
    EXPECT_EQ(scan(left), c.offered) << c.name;
    EXPECT_EQ(left, c.left) << c.name;
    // A repository that cannot be read may track anything in its dependency folders.
    if (tracked.empty()) continue;
    // A damaged index makes the repository unreadable; aging again keeps the project idle, so an
    // empty result can only come from the unreadable repository.
    t.text(d + ".git/index", "DIRC damaged");
    t.age_everything();
    EXPECT_EQ(scan(left), std::vector<std::string>{}) << c.name;
  }
}

}  // namespace
}  // namespace kelpa
