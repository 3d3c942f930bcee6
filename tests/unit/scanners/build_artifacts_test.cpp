// Build output of every project and the shared Cargo target folders: the names reported under a
// project, the folders never searched, and the target folders cargo configuration names.
#include "scanners/projects/build_artifacts.h"

#include <gtest/gtest.h>

#include "project_tree.h"
#ifdef _WIN32
#include "platform/win32/win32_removal.h"
#else
#include "platform/posix/posix_platform.h"
#include "platform/posix/posix_processes.h"
#endif
#include "scan/walkers.h"
#include "scanners/projects/cargo_target_dir.h"
#include "support/committed_repo.h"
#include "support/recording_runner.h"

namespace kelpa {
namespace {

using testing::ProjectTree;

// The generic cache-directory tag. On its own it marks a Node project's dist as output, but not a
// Cargo target, which needs the extra line in kCargoTag.
const std::string kCacheTag = "Signature: 8a477f597d28d172789f06886806bc55\n";
const std::string kCargoTag = kCacheTag + "# This file is a cache directory tag created by cargo.\n";

// A build output folder that plainly is one: it holds the cache tag cargo writes.
void generated(ProjectTree& t, const std::string& folder, size_t bytes = 2000) {
  // Content under debug plus cargo's tag, so the folder passes both the generic check and the
  // cargo check; bytes sets the size of the one file.
  t.file(folder + "/debug/a", bytes);
  t.text(folder + "/CACHEDIR.TAG", kCargoTag);
}

std::vector<std::string> row_names(const ScanItem& item) {
  std::vector<std::string> names;
  for (const auto& row : item.sub_items) names.push_back(row.name);
  // Sorted so that tests compare row sets regardless of scan order.
  std::sort(names.begin(), names.end());
  return names;
}

// Returns a pointer into category.items, valid only while category lives and is unchanged; null
// when no item has that name.
const ScanItem* item_named(const ScanCategory& category, const std::string& name) {
  for (const auto& item : category.items) {
    if (item.category_name == name) return &item;
  }
  return nullptr;
}

TEST(CargoTargetDir, ReadsTargetDirOfTheBuildTableAsTomlReadsIt) {
  ProjectTree t;
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"[build]\ntarget-dir = \"out\" # shared\n", "out"},
      {"[build]\r\ntarget-dir='C:\\cargo'\r\n", "C:\\cargo"},
      {"[build]\ntarget-dir = \"C:\\\\Users\\\\ana\\\\Projects\\\\C#\\\\target\" # C#\n",
       "C:\\Users\\ana\\Projects\\C#\\target"},
      {"build.target-dir = \"dotted\"\n", "dotted"},
      {"[ build ]\njobs = 4\n\n# target-dir = \"no\"\ntarget-dir = \"x y\"\n", "x y"},
      {"[build]\ntarget-dir\ntarget-dir = \"late\"\n", std::nullopt},
      {"[build]\ntarget-dir = \"\"\ntarget-dir = \"second\"\n", std::nullopt},
      {"[build]\ntarget-dir = \"\"\n", std::nullopt},
      {"[build]\ntarget-dir = 5\n", std::nullopt},
      {"[build]\ntarget-directory = \"x\"\n", std::nullopt},
      {"[alias]\ntarget-dir = \"x\"\n", std::nullopt},
      {"[build]\n[profile]\ntarget-dir = \"x\"\n", std::nullopt},
      {"target-dir = \"x\"\n", std::nullopt},
      {"[build]\ntarget-dir = \"\xff\"\n", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    t.text("config.toml", text);
    EXPECT_EQ(cargo_target_dir(t.fs, t.win("config.toml")), expected) << text;
  }
  // A missing file reads as no value.
  EXPECT_EQ(cargo_target_dir(t.fs, t.win("missing.toml")), std::nullopt);
}

TEST(CargoTargetDir, RelativeValuesResolveLikeCargoByTheirText) {
  EXPECT_EQ(resolve_target_dir("C:\\p\\shop", "out"), "C:\\p\\shop\\out");
  EXPECT_EQ(resolve_target_dir("C:\\p\\shop", "../target"), "C:\\p\\target");
  // "." steps drop out and ".." removes the part before it, so shop\a\b\..\c becomes shop\a\c.
  EXPECT_EQ(resolve_target_dir("C:\\p\\shop", "./a/./b/../c"), "C:\\p\\shop\\a\\c");
  // Parent steps past the drive root stop there: from C:\p, three levels up is still C:\.
  EXPECT_EQ(resolve_target_dir("C:\\p", "../../../x"), "C:\\x");
  EXPECT_EQ(resolve_target_dir("C:\\p\\shop", "D:\\cargo"), "D:\\cargo");
  // A root-relative path without a drive comes back unchanged, not joined to the base.
  EXPECT_EQ(resolve_target_dir("C:\\p\\shop", "\\cargo"), "\\cargo");
}

TEST(ScanBuildArtifacts, OutputNamesDependOnTheProjectsOwnFiles) {
  ProjectTree t;
  const std::string d = "Users/ana/Development/";
  // The marker files make web, its nested folders and rust into projects; plain has no marker.
  for (const char* marker :
       {"web/package.json", "web/app/package.json", "web/lib/sub/package.json", "web/lib/sub/deeper/package.json",
        "web/node_modules/pkg/package.json", "web/empty-dist/package.json", "rust/Cargo.toml"}) {
    t.file(d + marker, 10);
  }
  for (const char* out : {"web/build", "web/dist", "web/.next", "web/.nx/cache", "web/.angular/cache", "web/app/dist",
                          "web/lib/sub/dist", "web/lib/sub/deeper/dist", "web/node_modules/pkg/dist", "web/target/dist",
                          "plain/build", "plain/dist", "plain/__pycache__", "rust/target", "rust/build"}) {
    generated(t, d + out);
  }
  t.folder(d + "web/empty-dist/dist");

  // Three roots are scanned at once, and each project becomes one item named by its folder.
  auto category = scan_build_artifacts(t.platform, {t.win(d + "web"), t.win(d + "plain"), t.win(d + "rust")}, t.home,
                                       t.progress);

  const ScanItem* web = item_named(category, "web");
  ASSERT_NE(web, nullptr);
  // Names are paths relative to the project, with backslashes. Missing from the list are
  // node_modules' dist, web's target\dist, the deeper project's dist and the empty dist.
  EXPECT_EQ(row_names(*web), (std::vector<std::string>{".angular\\cache", ".next", ".nx\\cache", "app\\dist", "build",
                                                       "dist", "lib\\sub\\dist"}));
  const ScanItem* plain = item_named(category, "plain");
  ASSERT_NE(plain, nullptr);
  // Without a project marker only __pycache__ is offered; build and dist are not.
  EXPECT_EQ(row_names(*plain), std::vector<std::string>{"__pycache__"});
  const ScanItem* rust = item_named(category, "rust");
  ASSERT_NE(rust, nullptr);
  // A Cargo project offers target but not build.
  EXPECT_EQ(row_names(*rust), std::vector<std::string>{"target"});
  EXPECT_EQ(rust->sub_items[0].path, t.win(d + "rust/target"));
  // The item size is the on-disk size of its one row's folder.
  EXPECT_EQ(rust->size, dir_size_on_disk(t.platform, t.win(d + "rust/target"), 0));
  EXPECT_EQ(category.items.front().category_name, "web");
  // The category size is the sum of its item sizes.
  EXPECT_EQ(category.size, web->size + plain->size + rust->size);
  EXPECT_EQ(web->explanation, std::string(kBuildArtifactsExplanation));
}

TEST(ScanBuildArtifacts, SharedTargetsFromTheEnvironmentTheUserAndProjectsAreReportedOnce) {
  ProjectTree t;
  const std::string d = "Users/ana/Development/";
  generated(t, "shared", 5000);
  generated(t, "user-target", 4000);
  // The user's .cargo/config names relative-target, which resolves against Users/ana, where that
  // .cargo lies.
  generated(t, "Users/ana/relative-target", 3000);
  t.text("Users/ana/.cargo/config.toml", "[build]\ntarget-dir = '" + t.win("user-target") + "'\n");
  t.text("Users/ana/.cargo/config", "[build]\ntarget-dir = \"relative-target\"\n");
  t.env.set("CARGO_TARGET_DIR", t.win("shared"));
  // Two projects naming one folder by different texts, and one keeping its target inside itself.
  t.file(d + "a/Cargo.toml", 10);
  // From Users/ana/Development/a, four parent steps reach the fixture root, so this names the same
  // folder as CARGO_TARGET_DIR.
  t.text(d + "a/.cargo/config.toml", "[build]\ntarget-dir = \"../../../../shared\"\n");
  t.file(d + "b/Cargo.toml", 10);
  t.text(d + "b/.cargo/config", "[build]\ntarget-dir = '" + t.win("shared") + "'\n");
  t.file(d + "c/Cargo.toml", 10);
  // out lies inside project c, so it is reported under c, not as a shared target.
  t.text(d + "c/.cargo/config.toml", "[build]\ntarget-dir = \"out\"\n");
  generated(t, d + "c/out");

  auto category = scan_build_artifacts(t.platform, {t.win(d + "a"), t.win(d + "b"), t.win(d + "c")}, t.home,
                                       t.progress);

  std::vector<std::string> shared;
  for (const auto& item : category.items) {
    if (item.category_name != kSharedTargetName) continue;
    shared.push_back(item.path);
    ASSERT_EQ(item.sub_items.size(), 1u);
    // A shared item has a single row, named by its full path, and that row's size is the item's
    // size.
    EXPECT_EQ(item.sub_items[0].name, item.path);
    EXPECT_EQ(item.size, item.sub_items[0].size);
    EXPECT_EQ(item.explanation, std::string(kSharedTargetExplanation));
  }
  // One entry per folder even though three texts name shared, ordered environment, then user
  // config.toml, then user config.
  EXPECT_EQ(shared,
            (std::vector<std::string>{t.win("shared"), t.win("user-target"), t.win("Users/ana/relative-target")}));
}

TEST(ScanBuildArtifacts, BlankMissingOrProjectOwnedTargetsAreNotShared) {
  ProjectTree t;
  const std::string d = "Users/ana/Development/";
  t.file(d + "rust/Cargo.toml", 10);
  generated(t, d + "rust/target");
  // A whitespace-only value, a path that does not exist and the project's own target: none of them
  // adds a shared item, so only the rust project remains.
  for (const std::string& value : {std::string(" \t "), t.win("missing"), t.win(d + "rust/target")}) {
    t.env.set("CARGO_TARGET_DIR", value);
    auto category = scan_build_artifacts(t.platform, {t.win(d + "rust")}, t.home, t.progress);
    ASSERT_EQ(category.items.size(), 1u) << value;
    EXPECT_EQ(category.items[0].category_name, "rust") << value;
  }
}

// Files of one project below "Users/ana/Development/p" (or below `base`), each with its content
// ("" for filler).
using Files = std::vector<std::pair<std::string, std::string>>;

const std::string kProject = "Users/ana/Development/p";
// A minimal compiler record; as target/.rustc_info.json it is one of cargo's marks.
const std::string kRustcInfo = R"({"rustc_fingerprint":1,"outputs":{}})";

// Empty content writes a 3000-byte filler file and any other content writes that text; a base of
// "" puts paths at the fixture root.
void lay_out(ProjectTree& t, const Files& files, const std::string& base = kProject + "/") {
  for (const auto& [relative, content] : files) {
    if (content.empty()) {
      t.file(base + relative, 3000);
    } else {
      t.text(base + relative, content);
    }
  }
}

std::vector<std::string> offered_rows(const platform::Platform& platform, ProjectTree& t) {
  auto category = scan_build_artifacts(platform, {t.win(kProject)}, t.home, t.progress);
  // Scans only kProject and returns no names when nothing is found, otherwise the rows of the
  // first item.
  return category.items.empty() ? std::vector<std::string>{} : row_names(category.items[0]);
}

// Without a repository a folder is offered only when what it holds shows that a tool made it.
TEST(ScanBuildArtifacts, WithoutARepositoryOnlyPlainlyGeneratedFoldersAreOffered) {
  struct Case {
    std::string name;
    Files files;
    std::vector<std::string> offered;
  };
  // Build scripts, icons and installer scripts are sources and are never offered, while bundler
  // manifests make build, dist and .next offerable but not .nuxt. Python folders are offered only
  // when they hold nothing but build products: one release note or a .py file in __pycache__
  // empties the whole list. A target needs cargo's tag, its compiler record or its fingerprints,
  // and a folder with a .git of its own is never offered.
  const std::vector<Case> cases = {
      {"a webpack template's build scripts",
       {{"package.json", ""}, {"build/build.js", ""}, {"build/webpack.prod.conf.js", ""}, {"build/utils.js", ""}},
       {}},
      {"a packager's resources", {{"package.json", ""}, {"build/icon.ico", ""}, {"build/installer.nsh", ""}}, {}},
      {"bundlers' own manifests",
       {{"package.json", ""},
        {"build/asset-manifest.json", ""},
        {"build/static/js/main.js", ""},
        {"dist/.vite/manifest.json", ""},
        {"dist/index.html", ""},
        {".next/build-manifest.json", ""},
        {".nuxt/app.js", ""}},
       {".next", "build", "dist"}},
      {"another tool's cache tag",
       {{"package.json", ""}, {"dist/CACHEDIR.TAG", kCacheTag}, {"dist/x.js", ""}},
       {"dist"}},
      {"nothing but Python's build products",
       {{"pyproject.toml", ""},
        {"build/lib/pkg/x.py", ""},
        {"build/bdist.win-amd64/x", ""},
        {"dist/pkg-1.0.whl", ""},
        {"dist/pkg-1.0.tar.gz", ""},
        {"__pycache__/a.cpython-312.pyc", ""}},
       {"__pycache__", "build", "dist"}},
      {"Python folders that hold more",
       {{"pyproject.toml", ""},
        {"build/lib/pkg/x.py", ""},
        {"dist/pkg-1.0.whl", ""},
        {"dist/release-notes.md", ""},
        {"__pycache__/a.pyc", ""},
        {"__pycache__/notes.py", ""}},
       {}},
      {"cargo's cache tag",
       {{"Cargo.toml", ""}, {"target/CACHEDIR.TAG", kCargoTag}, {"target/debug/app", ""}},
       {"target"}},
      {"cargo's compiler record",
       {{"Cargo.toml", ""}, {"target/.rustc_info.json", kRustcInfo}, {"target/x", ""}},
       {"target"}},
      {"cargo's fingerprints", {{"Cargo.toml", ""}, {"target/release/.fingerprint/x", ""}}, {"target"}},
      {"a target without cargo's marks",
       {{"Cargo.toml", ""}, {"target/CACHEDIR.TAG", kCacheTag}, {"target/debug/app", ""}},
       {}},
      {"a repository of its own",
       {{"package.json", ""}, {"dist/.git/HEAD", ""}, {"dist/CACHEDIR.TAG", kCacheTag}, {"dist/index.html", ""}},
       {}},
  };
  for (const auto& c : cases) {
    ProjectTree t;
    lay_out(t, c.files);
    EXPECT_EQ(offered_rows(t.platform, t), c.offered) << c.name;
  }
}

// Cargo target folders named by CARGO_TARGET_DIR or a configuration file, which may come with a
// cloned repository: only a folder cargo marked as its build folder, and none a user keeps.
TEST(ScanBuildArtifacts, SharedTargetsCarryCargosMarksAndAreNoFolderOfTheUsers) {
  struct Case {
    std::string name;
    std::string target;   // below the fixture's root
    std::string literal;  // the TOML value of target-dir when not the target's quoted path
    Files files;          // below the fixture's root
    bool offered = false;
  };
  // A value cut at its '#' would name Projects/C, whose decoy cargo tag would then be found.
  // Documents and the home folder reached by relative literals from p, the folder above the home,
  // a crate, a folder of repositories, a user's file beside cargo's and another tool's tag are all
  // refused.
  const std::vector<Case> cases = {
      {"a real target",
       "cargo-target",
       "",
       {{"cargo-target/CACHEDIR.TAG", kCargoTag}, {"cargo-target/debug/app", ""}},
       true},
      {"a '#' in a quoted path",
       "Users/ana/Projects/C#/target",
       "",
       {{"Users/ana/Projects/C#/target/.rustc_info.json", kRustcInfo},
        {"Users/ana/Projects/C#/target/debug/app", ""},
        {"Users/ana/Projects/C/CACHEDIR.TAG", kCargoTag}},
       true},
      {"the Documents of a cloned repository's config",
       "Users/ana/Documents",
       "'../../Documents'",
       {{"Users/ana/Documents/CACHEDIR.TAG", kCargoTag}, {"Users/ana/Documents/debug/.fingerprint/x", ""}}},
      {"the home folder",
       "Users/ana",
       "'../..'",
       {{"Users/ana/CACHEDIR.TAG", kCargoTag}, {"Users/ana/debug/.fingerprint/x", ""}}},
      {"the folder above the home", "Users", "", {{"Users/CACHEDIR.TAG", kCargoTag}}},
      {"a crate's sources", "crate", "", {{"crate/Cargo.toml", ""}, {"crate/CACHEDIR.TAG", kCargoTag}}},
      {"a folder of repositories",
       "code",
       "",
       {{"code/CACHEDIR.TAG", kCargoTag}, {"code/app/.git/HEAD", ""}, {"code/debug/.fingerprint/x", ""}}},
      {"a user's file beside cargo's", "mixed", "", {{"mixed/CACHEDIR.TAG", kCargoTag}, {"mixed/notes.txt", ""}}},
      {"another tool's cache", "other", "", {{"other/CACHEDIR.TAG", kCacheTag}, {"other/debug/x", ""}}},
#ifndef _WIN32
      {"a drive root", "", "'C:\\'", {{"CACHEDIR.TAG", kCargoTag}, {"debug/.fingerprint/x", ""}}},
#endif
  };
  for (const auto& c : cases) {
    ProjectTree t;
    lay_out(t, c.files, "");
    std::string quoted;
    // Doubles each backslash so that the host path survives as a TOML basic string.
    for (char ch : t.win(c.target)) quoted += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    const std::string value = c.literal.empty() ? "\"" + quoted + "\"" : c.literal;
    // The project and its config are written after the case's files.
    t.file(kProject + "/Cargo.toml", 10);
    t.text(kProject + "/.cargo/config.toml", "[build]\ntarget-dir = " + value + "\n");

    auto category = scan_build_artifacts(t.platform, {t.win(kProject)}, t.home, t.progress);

    std::vector<std::string> shared;
    for (const auto& item : category.items) shared.push_back(item.path);
    // When refused, no item appears at all, not even one for the project itself.
    EXPECT_EQ(shared, c.offered ? std::vector<std::string>{t.win(c.target)} : std::vector<std::string>{}) << c.name;
  }
}

// A project's repository, made by Debian's real git (libgit2 itself under Wine, which has no git)
// and read once for all its folders, tells its own files from build output; where it cannot be
// read, what a folder holds decides as if there were no repository.
TEST(ScanBuildArtifacts, FilesTheRepositoryTracksAreNeverBuildOutput) {
  struct Case {
    std::string name;
    Files tracked;      // committed, whatever .gitignore says
    Files loose;        // written after the commit and never added
    std::string inner;  // a folder with a repository of its own, which commits the tracked files below it
    std::vector<std::string> offered;
    std::vector<std::string> offered_unread;
  };
  // Ignored, untracked output is offered. A tracked file inside a folder, untracked folders that
  // are not ignored, and folders committed by an inner repository are not offered. offered_unread
  // lists what the no-repository rules give instead, for example dist with a cache tag or .next
  // with its manifest.
  const std::vector<Case> cases = {
      {"a webpack template",
       {{".gitignore", "dist/\n"}, {"package.json", ""}, {"build/build.js", ""}, {"build/webpack.prod.conf.js", ""}},
       {{"dist/app.js", ""}},
       "",
       {"dist"},
       {}},
      {"an Electron app's resources",
       {{".gitignore", "dist/\n"}, {"package.json", ""}, {"build/icon.ico", ""}, {"build/installer.nsh", ""}},
       {{"dist/app.exe", ""}},
       "",
       {"dist"},
       {}},
      {"one tracked file in ignored output",
       {{".gitignore", "dist/\n"}, {"package.json", ""}, {"dist/keep.txt", ""}},
       {{"dist/app.js", ""}, {"dist/CACHEDIR.TAG", kCacheTag}},
       "",
       {},
       {"dist"}},
      {"untracked output, which may hold the user's files not yet committed",
       {{"package.json", ""}},
       {{".next/build-manifest.json", ""}, {"build/notes.txt", ""}},
       "",
       {},
       {".next"}},
      {"untracked output beside a part the repository ignores",
       {{".gitignore", "/dist/assets/\n"}, {"package.json", ""}},
       {{"dist/assets/index.js", ""}, {"dist/README-handwritten.md", ""}},
       "",
       {"dist\\assets"},
       {}},
      {"many folders of one repository, asked in one pass",
       {{".gitignore", "dist/\n"},
        {"package.json", ""},
        {"build/build.js", ""},
        {"build/package.json", ""},
        {"packages/a/package.json", ""},
        {"packages/a/dist/keep.txt", ""},
        {"packages/b/package.json", ""},
        {"packages/c/package.json", ""},
        {"packages/d/package.json", ""}},
       {{"dist/app.js", ""},
        {"build/dist/app.js", ""},
        {"packages/a/dist/app.js", ""},
        {"packages/b/dist/app.js", ""},
        {"packages/c/build/notes.txt", ""},
        {"packages/d/.next/build-manifest.json", ""}},
       "",
       {"build\\dist", "dist", "packages\\b\\dist"},
       {"packages\\d\\.next"}},
      {"a sub-project's own repository",
       {{".gitignore", "app/\n"}, {"package.json", ""}, {"app/package.json", ""}, {"app/dist/index.js", ""}},
       {},
       "app",
       {},
       {}},
      {"folders named in other letters",
       {{".gitignore", "dist/\n"},
        {"package.json", ""},
        {"\u00dcn\u00ef/package.json", ""},
        {"\u00dcn\u00ef/dist/keep.txt", ""},
        {"\u00c7\u00e5/package.json", ""}},
       {{"\u00dcn\u00ef/dist/app.js", ""}, {"\u00c7\u00e5/dist/app.js", ""}},
       "",
       {"\u00c7\u00e5\\dist"},
       {}},
  };
  for (const auto& c : cases) {
    ProjectTree t;
    lay_out(t, c.tracked);
    std::vector<std::string> outer, inner;
    for (const auto& [relative, content] : c.tracked) {
      // Files below inner go to the inner repository with that prefix and its slash removed, so
      // app/dist/index.js becomes dist/index.js.
      bool below_inner = !c.inner.empty() && relative.starts_with(c.inner + "/");
      (below_inner ? inner : outer).push_back(below_inner ? relative.substr(c.inner.size() + 1) : relative);
    }
    const std::filesystem::path project = t.host(kProject);
    // Commits the inner repository first, then the outer one; an empty list makes no commit.
    for (const auto& [repository, files] : {std::pair{project / c.inner, inner}, std::pair{project, outer}}) {
      if (files.empty()) continue;
      testing::commit_files(repository, files);
    }
    // Loose files are written after the commits, so they are never tracked.
    lay_out(t, c.loose);
#ifdef _WIN32
    platform::Win32ProcessRunner real;
    // Wraps the real process runner so that every command the scan starts is recorded.
    testing::RecordingRunner processes(real);
    const platform::Platform with_git{.env = t.env, .fs = t.fs, .clock = t.clock, .processes = processes};
#else
    platform::PosixProcessRunner real(t.drives);
    testing::RecordingRunner processes(real);
    // Off Windows, the platform also gets a local-data folder under the fixture root.
    platform::PosixLocalData data((t.root.path() / "local").string());
    const platform::Platform with_git{
        .env = t.env, .fs = t.fs, .clock = t.clock, .local_data = data, .processes = processes};
#endif

    EXPECT_EQ(offered_rows(with_git, t), c.offered) << c.name;
    // The repository is read in process: no git runs for it.
    EXPECT_EQ(processes.commands.size(), 0u) << c.name;
    // Overwrites the index with damaged content, so the repository can no longer be read and the
    // content rules alone decide.
    t.text(kProject + "/.git/index", "DIRC damaged");
    EXPECT_EQ(offered_rows(with_git, t), c.offered_unread) << c.name;
  }
}

}  // namespace
}  // namespace kelpa
