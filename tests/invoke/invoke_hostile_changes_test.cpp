// Read-only caches, files in use and what changed between a scan and its clean: what the user
// changed stays, what the clean changed itself goes, and every byte is booked as it left.
#include "invoke/canary_tree.h"

namespace kelpa {
namespace {

using namespace hostile;

// Tools leave their caches read-only: Go every file and folder of its module cache, git its pack
// files (cargo's git database, pre-commit's clones). Removed for good, each such cache goes whole
// and is booked whole; a link inside it to a read-only file elsewhere goes as the link, and that
// file keeps its bytes and its mark. Moved to the Recycle Bin, a read-only cache is moved there,
// never deleted. On this host a folder its owner may not write stands for a read-only one, also
// for an unprivileged user.
void mark_read_only(const fs::path& p) {
#ifdef _WIN32
  SetFileAttributesW(verbatim(p).c_str(), GetFileAttributesW(verbatim(p).c_str()) | FILE_ATTRIBUTE_READONLY);
#else
  fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
#endif
}

bool is_read_only(const fs::path& p) {
#ifdef _WIN32
  DWORD attributes = GetFileAttributesW(verbatim(p).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
#else
  return (fs::status(p).permissions() & fs::perms::owner_write) == fs::perms::none;
#endif
}

void mark_writable(const fs::path& p) {
#ifdef _WIN32
  SetFileAttributesW(verbatim(p).c_str(), FILE_ATTRIBUTE_NORMAL);
#else
  fs::permissions(p, fs::perms::owner_write, fs::perm_options::add);
#endif
}

struct ReadOnlyCache {
  std::string selected;
  std::vector<std::string> files;              // 8 KB each, every one read-only but the first
  std::vector<std::string> read_only_folders;  // deepest first
};

const std::vector<ReadOnlyCache> kReadOnlyCaches = {
    {"~\\go\\pkg\\mod",
     {"go/pkg/mod/cache/download/example.com/m/@v/v1.0.0.zip", "go/pkg/mod/example.com/m@v1.0.0/go.mod",
      "go/pkg/mod/example.com/m@v1.0.0/sub/m.go", "go/pkg/mod/cache/download/example.com/m/@v/v1.0.0.mod"},
     {"go/pkg/mod/example.com/m@v1.0.0/sub", "go/pkg/mod/example.com/m@v1.0.0"}},
    {"~\\.cargo\\git",
     {".cargo/git/db/kelpa-1a2b/HEAD", ".cargo/git/db/kelpa-1a2b/objects/pack/pack-1.pack",
      ".cargo/git/db/kelpa-1a2b/objects/pack/pack-1.idx"},
     {}},
    {"~\\.cache\\pre-commit",
     {".cache/pre-commit/repo1x/.pre-commit-hooks.yaml", ".cache/pre-commit/repo1x/.git/objects/pack/pack-2.pack"},
     {}},
};

// Writes one cache with its read-only marks; answers the bytes it holds.
uint64_t make_read_only_cache(const CanaryTree& tree, const ReadOnlyCache& cache) {
  for (const auto& file : cache.files) write(tree.home_host() / file, std::string(8192, 'r'));
  for (size_t i = 1; i < cache.files.size(); ++i) mark_read_only(tree.home_host() / cache.files[i]);
  for (const auto& folder : cache.read_only_folders) mark_read_only(tree.home_host() / folder);
  return 8192 * cache.files.size();
}

fs::path host_path(const CanaryTree& tree, const std::string& selected) {
  std::string relative = selected.substr(2);
  std::replace(relative.begin(), relative.end(), '\\', '/');
  return tree.home_host() / relative;
}

TEST(InvokeHostilePaths, ReadOnlyCachesGoWholeForGoodAndToTheRecycleBinOnlyByMove) {
  std::vector<std::function<std::string(CanaryTree&)>> starts = {the_tool};
#ifndef _WIN32
  if (can_run_as_nobody()) starts.push_back(as_nobody);
#endif
  for (size_t run = 0; run < starts.size(); ++run) {
    SCOPED_TRACE(run == 0 ? "as this user" : "as an unprivileged user");
    CanaryTree tree;
    const fs::path pinned = tree.root.path() / "outside/pinned.txt";
    write(pinned, "canary pinned" + std::string(2000, 'p'));
    const uint64_t pinned_sum = checksum(pinned);
    fs::create_directories(tree.home_host() / "go/pkg/mod/example.com");
    const fs::path link = tree.home_host() / "go/pkg/mod/example.com/pinned";
    // The link is booked as itself: on this host a long target takes a block of its own.
    make_link(pinned, link, false);
    uint64_t bytes = 0;
#ifndef _WIN32
    struct stat st;
    if (::lstat(link.c_str(), &st) == 0) {
      bytes = std::min<uint64_t>(static_cast<uint64_t>(st.st_blocks) * 512, static_cast<uint64_t>(st.st_size));
    }
#endif
    mark_read_only(pinned);
    std::vector<std::string> paths;
    for (const auto& cache : kReadOnlyCaches) {
      bytes += make_read_only_cache(tree, cache);
      paths.push_back(tree.win(cache.selected));
    }
    // The Recycle Bin's share: a cache with a read-only file, moved.
    const ReadOnlyCache npm{
        "~\\AppData\\Local\\npm-cache",
        {"AppData/Local/npm-cache/_cacache/index-v5/a1", "AppData/Local/npm-cache/_cacache/content-v2/sha512/ab/cd"},
        {}};
    make_read_only_cache(tree, npm);
    Json moved = clean_request({tree.win(npm.selected)}, {}, true);
    moved["id"] = 2;
    EnvChanges env = tree.env();
    fs::path bin = tree.root.path() / "data/Trash/files";
#ifdef _WIN32
    // A bin of the test's own: Wine's is the freedesktop trash under XDG_DATA_HOME.
    fs::create_directories(tree.root.path() / "own-bin");
    const std::string data = testing::wine_host_name(tree.root.path() / "own-bin");
    if (!data.empty()) env["XDG_DATA_HOME"] = data;
    bin = data.empty() ? fs::path() : tree.root.path() / "own-bin/Trash/files";
#endif
    std::string program = starts[run](tree);
    auto before = tree.sums();

    auto lines = testing::invoke_all({clean_request(paths, {}, false), moved}, env, program);

    ASSERT_NE(answer(lines, 1), nullptr);
    const Json& value = (*answer(lines, 1))["value"];
    EXPECT_EQ(value["errors"], Json::array()) << value.dump();
    EXPECT_EQ(value["reclaimedBytes"].get<uint64_t>(), bytes) << value.dump();
    for (const auto& cache : kReadOnlyCaches) {
      EXPECT_FALSE(exists_as_entry(host_path(tree, cache.selected))) << cache.selected;
    }
    EXPECT_EQ(checksum(pinned), pinned_sum);
    EXPECT_TRUE(is_read_only(pinned));
    ASSERT_NE(answer(lines, 2), nullptr);
    const Json& trashed = (*answer(lines, 2))["value"];
    EXPECT_EQ(trashed["errors"], Json::array()) << trashed.dump();
    EXPECT_EQ(trashed["reclaimedBytes"], 0u);
    EXPECT_GT(trashed["trashedBytes"].get<uint64_t>(), 0u);
    EXPECT_FALSE(exists_as_entry(host_path(tree, npm.selected)));
    const fs::path in_bin = bin / "npm-cache/_cacache/content-v2/sha512/ab/cd";
    if (!bin.empty()) {
      std::ifstream kept(in_bin, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), std::string(8192, 'r')) << in_bin;
      if (exists_as_entry(in_bin)) mark_writable(in_bin);
    }
    EXPECT_EQ(tree.sums(), before);
    mark_writable(pinned);
  }
}

#ifdef _WIN32
// An npm cache with a read-only file and a file another program holds without sharing: removed
// for good, everything else of it goes, the read-only file too, and the item is told as partly
// removed, with the bytes that went booked and the held file left as it was.
TEST(InvokeHostilePaths, ACacheWithAFileInUseIsToldAsPartlyRemoved) {
  CanaryTree tree;
  const fs::path cache = tree.home_host() / "AppData/Local/npm-cache";
  // Files beside the folders go first, so some of the cache has gone when the held file is met.
  write(cache / "index.bin", std::string(64 * 1024, 'b'));
  write(cache / "content.bin", std::string(8192, 'r'));
  write(cache / "_logs/zz/debug.log", "held");
  mark_read_only(cache / "content.bin");
  HANDLE held = CreateFileW(verbatim(cache / "_logs/zz/debug.log").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto before = tree.sums();

  auto lines = testing::invoke_all({clean_request({tree.win("~\\AppData\\Local\\npm-cache")}, {}, false)}, tree.env());
  CloseHandle(held);

  ASSERT_NE(answer(lines, 1), nullptr);
  const Json& value = (*answer(lines, 1))["value"];
  const uint64_t freed = value["reclaimedBytes"].get<uint64_t>();
  EXPECT_GE(freed, 64u * 1024 + 8192);
  EXPECT_EQ(value["errors"], Json::array({{{"path", tree.win("~\\AppData\\Local\\npm-cache")},
                                           {"error", "Partly removed: " + byte_text(freed) +
                                                         " of it went, and the rest is still there. In use by "
                                                         "another app. Quit that app, then clean again."},
                                           {"freedBytes", freed}}}))
      << value.dump();
  EXPECT_FALSE(exists_as_entry(cache / "index.bin"));
  EXPECT_FALSE(exists_as_entry(cache / "content.bin"));
  std::ifstream kept(cache / "_logs/zz/debug.log", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "held");
  EXPECT_EQ(tree.sums(), before);
}

#endif

// Dependency folders of idle projects that hold what the user keeps there: a Rails app's pinned
// JavaScript, committed and new, beside the gems its .gitignore ignores; a vendor folder committed
// whole; a virtual environment holding notes and scripts of the user's at its top. A clean of every
// dependency row the scan offers takes the gems and the environment's own folders and leaves every
// canary, and each item says what it leaves. The repositories are Debian git's on POSIX and
// libgit2's under Wine, which has no git.
TEST(InvokeHostilePaths, WhatTheUserKeepsInADependencyFolderIsNeverOffered) {
  CanaryTree tree;
  const fs::path dev = tree.home_host() / "Development";
  std::vector<fs::path> canaries;
  auto canary = [&](const fs::path& p) {
    write(p, "canary " + p.filename().string() + std::string(2000, 'c'));
    canaries.push_back(p);
  };
  const fs::path rails = dev / "app", php = dev / "shop", tool = dev / "tool";
  write(rails / "Gemfile", "source \"https://rubygems.org\"\n");
  write(rails / ".gitignore", "/vendor/bundle\n");
  canary(rails / "vendor/javascript/chart.js");
  write(php / "composer.json", "{}");
  canary(php / "vendor/acme/client/src/Client.php");
  canary(php / "vendor/autoload.php");
  write(tool / "requirements.txt", "requests\n");
  write(tool / ".gitignore", "venv/\n");
  for (const auto& repository : {rails, php, tool}) testing::commit_files(repository);
  canary(rails / "vendor/javascript/my-patched-lib.js");
  write(rails / "vendor/bundle/ruby/3.2.0/gems/rack-3.0.8/lib/rack.rb", std::string(6000, 'g'));
  write(tool / "venv/pyvenv.cfg", "home = C:\\Python312\n");
  write(tool / "venv/Lib/site-packages/requests/api.py", std::string(6000, 'p'));
  write(tool / "venv/Scripts/python.exe", std::string(6000, 'x'));
  canary(tool / "venv/experiment_notes.md");
  canary(tool / "venv/my_scripts/fetch_data.py");
  make_old_tree(dev);
  std::map<fs::path, uint64_t> before;
  for (const auto& p : canaries) before[p] = checksum(p);

  auto lines = testing::invoke_all({scan_request(1)}, tree.env());

  ASSERT_NE(answer(lines, 1), nullptr);
  std::vector<std::string> offered;
  std::map<std::string, std::string> explanations;
  for (const auto& item : (*answer(lines, 1))["value"]["projectDeps"]["items"]) {
    for (const auto& row : item["subItems"]) offered.push_back(row["path"]);
    explanations[item["path"]] = item["explanation"];
  }
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, (std::vector<std::string>{tree.win("~\\Development\\app\\vendor\\bundle"),
                                               tree.win("~\\Development\\tool\\venv\\Lib"),
                                               tree.win("~\\Development\\tool\\venv\\Scripts")}));
  EXPECT_TRUE(explanations[tree.win("~\\Development\\app")].ends_with(
      " Left in vendor: javascript, which your repository tracks or does not ignore."))
      << explanations[tree.win("~\\Development\\app")];
  EXPECT_TRUE(explanations[tree.win("~\\Development\\tool")].ends_with(
      " Left in venv: experiment_notes.md and my_scripts, which the environment's tools did not write."))
      << explanations[tree.win("~\\Development\\tool")];

  lines = testing::invoke_all({clean_request(offered, {}, false)}, tree.env());

  ASSERT_NE(answer(lines, 1), nullptr);
  EXPECT_EQ((*answer(lines, 1))["value"]["errors"], Json::array());
  EXPECT_FALSE(exists_as_entry(rails / "vendor/bundle"));
  EXPECT_FALSE(exists_as_entry(tool / "venv/Lib"));
  std::map<fs::path, uint64_t> after;
  for (const auto& p : canaries) after[p] = checksum(p);
  EXPECT_EQ(after, before);
}

// Dependency folders and build output that lead elsewhere or hold what the user has not committed:
// a .venv linked to an environment several projects share, in the home folder and outside it; a
// node_modules the repository tracks as a link into a shared folder (a "node_modules/" rule does
// not match a link); build output holding a file git lists as new, with no rules and beside a part
// git ignores; a project in a linked work tree, which git reads through its repository's own
// folder, and a ".git" file naming that work tree's state, which names another ".git". A clean of
// every dependency and build output row offered takes only what git ignores or no link leads to.
// Links cannot be made under Wine, nor work trees without git: there the build output stands alone.
TEST(InvokeHostilePaths, NothingIsOfferedThroughALinkNorWithFilesTheUserHasNotCommitted) {
#ifdef _WIN32
  GTEST_SKIP() << "Under Wine the host's links show no reparse point to the scan, and git is not there to make the "
                  "worktree: the Linux stand-in runs this row";
#endif
  CanaryTree tree;
  const fs::path home = tree.home_host();
  const fs::path projects = home / "Projects", repos = home / "source/repos";
  std::vector<fs::path> canaries;
  auto canary = [&](const fs::path& p) {
    write(p, "canary " + p.filename().string() + std::string(2000, 'c'));
    canaries.push_back(p);
  };
  std::vector<std::string> expected;        // "~\\..." as the tree spells it
  std::map<std::string, std::string> left;  // a project's explanation ends with this

  const fs::path tooling = repos / "tooling", webapp = repos / "webapp";
  write(tooling / "package.json", "{}");
  write(webapp / "package.json", "{}");
  write(webapp / ".gitignore", "/dist/assets/\n");
  testing::commit_files(tooling);
  testing::commit_files(webapp);
  write(tooling / "dist/.vite/manifest.json", std::string(6000, 'v'));
  canary(tooling / "dist/README-handwritten.md");
  write(webapp / "dist/assets/index.js", std::string(6000, 'a'));
  canary(webapp / "dist/notes.md");
  expected.push_back("~\\source\\repos\\webapp\\dist\\assets");

  const fs::path shared_env = home / ".virtualenvs/shared", bare_env = home / ".virtualenvs/bare";
  const fs::path outside_env = tree.root.path() / "envs/shared", shared_nm = home / "Data/shared-node-modules/nm";
  for (const fs::path& env : {shared_env, bare_env, outside_env}) {
    write(env / "pyvenv.cfg", "home = C:\\Python312\n");
    canary(env / "Lib/site-packages/requests/api.py");
  }
  canary(shared_env / "notes.md");
  for (const char* package : {"react", "axios", "lodash", ".bin"}) canary(shared_nm / package / "index.js");
  for (const char* project : {"shop", "kiosk", "cart"}) write(projects / project / "requirements.txt", "requests\n");
  write(projects / "shop/package.json", "{}");
  write(projects / "shop/node_modules/left-pad/index.js", std::string(6000, 'n'));
  write(projects / "linked-deps/package.json", "{}");
  write(projects / "linked-deps/.gitignore", "node_modules/\n");
  const bool linked = make_link(shared_env, projects / "shop/.venv", true) &&
                      make_link(outside_env, projects / "kiosk/.venv", true) &&
                      make_link(bare_env, projects / "cart/.venv", true) &&
                      make_link(shared_nm, projects / "linked-deps/node_modules", true);
  if (linked) {
    testing::commit_files(projects / "linked-deps");
    expected.push_back("~\\Projects\\shop\\node_modules");
    left[tree.win("~\\Projects\\shop")] = " Left: .venv, a link to a folder elsewhere that other projects may share.";
  }

#ifndef _WIN32
  const fs::path app = repos / "app", feature = repos / "app-feature", impostor = repos / "impostor";
  write(app / "package.json", "{}");
  write(app / ".gitignore", "node_modules/\n");
  canary(app / "src/app.js");
  testing::commit_files(app);
  testing::git(app, {"worktree", "add", "-q", "../app-feature"});
  canaries.push_back(feature / "src/app.js");
  write(feature / "node_modules/left-pad/index.js", std::string(6000, 'n'));
  expected.push_back("~\\source\\repos\\app-feature\\node_modules");
  write(impostor / "package.json", "{}");
  write(impostor / ".git", "gitdir: " + (app / ".git/worktrees/app-feature").generic_string() + "\n");
  canary(impostor / "node_modules/patched/index.js");
#endif
  make_old_tree(home);
  std::map<fs::path, uint64_t> before;
  for (const auto& p : canaries) before[p] = checksum(p);
  const auto sums = tree.sums();

  auto lines = testing::invoke_all({scan_request(1)}, tree.env());

  ASSERT_NE(answer(lines, 1), nullptr);
  const Json& results = (*answer(lines, 1))["value"];
  auto offered = offered_in(results, {"projectDeps", "buildArtifacts"});
  std::vector<std::string> expected_paths;
  for (const auto& path : expected) expected_paths.push_back(tree.win(path));
  std::sort(offered.begin(), offered.end());
  std::sort(expected_paths.begin(), expected_paths.end());
  EXPECT_EQ(offered, expected_paths);
  for (const auto& item : results["projectDeps"]["items"]) {
    auto sentence = left.find(item["path"]);
    if (sentence == left.end()) continue;
    EXPECT_TRUE(item["explanation"].get<std::string>().ends_with(sentence->second)) << item["explanation"];
    left.erase(sentence);
  }
  EXPECT_TRUE(left.empty());

  lines = testing::invoke_all({clean_request(offered, {}, false)}, tree.env());

  ASSERT_NE(answer(lines, 1), nullptr);
  EXPECT_EQ((*answer(lines, 1))["value"]["errors"], Json::array()) << answer(lines, 1)->dump();
  for (const auto& path : expected) EXPECT_FALSE(exists_as_entry(host_path(tree, path))) << path;
  std::map<fs::path, uint64_t> after;
  for (const auto& p : canaries) after[p] = checksum(p);
  EXPECT_EQ(after, before);
  EXPECT_EQ(tree.sums(), sums);
}

Json clean_since_scan_request(const std::vector<std::string>& paths, const Json& scan) {
  Json request = clean_request(paths, {}, false);
  request["args"]["scanStartedAt"] = scan["scanStartedAt"];
  return request;
}

// The record of `path` in a clean's answer; null when it has none.
Json record_of(const Json& answer, const std::string& path) {
  for (const auto& error : answer["errors"]) {
    if (error["path"] == path) return error;
  }
  return nullptr;
}

// What is written, replaced or worked on between the scan and its clean stays, with what holds
// it, and the answer says how much and counts none of it as freed; what the scan measured goes.
TEST(InvokeHostilePaths, WhatChangedSinceTheScanStaysWhenItsOfferIsCleaned) {
  const std::string changed =
      "Some or all of this changed after the scan, so what changed was left in place. Only what the scan measured "
      "was removed; what stayed is not counted as freed.";
  CanaryTree tree;
  const fs::path home = tree.home_host();
  const fs::path outlook = home / "AppData/Local/Temp/Outlook Temp";
  const fs::path cache = home / "AppData/Local/npm-cache/_cacache";
  const fs::path logs = home / "AppData/Local/npm-cache/_logs";
  const fs::path shop = home / "Projects/shop";
  for (int i = 1; i <= 5; ++i) write(outlook / ("attachment" + std::to_string(i) + ".pdf"), std::string(1000, 'o'));
  write(cache / "content-v2/sha512/aa/blob", std::string(6000, 'c'));
  write(cache / "index-v5/aa/entry", std::string(1000, 'i'));
  write(logs / "old-debug.log", std::string(2000, 'l'));
  write(shop / "package.json", "{}");
  write(shop / "src/app.js", "old");
  write(shop / "node_modules/left-pad/index.js", std::string(3000, 'n'));
  for (const fs::path& folder : {outlook, home / "AppData/Local/npm-cache", shop}) make_old_tree(folder);
  EnvChanges env = without_tools(tree, auto_clean_env(tree));
  // A scan begun within a tick of the fixture's last change would take that change for one made
  // after it: the one whose offer is cleaned begins after a whole scan.
  testing::invoke_all({scan_request(1)}, env);

  auto scan = testing::invoke_all({scan_request(1)}, env);
  ASSERT_NE(answer(scan, 1), nullptr);
  const Json& results = (*answer(scan, 1))["value"];
  const std::string outlook_path = tree.win("~\\AppData\\Local\\Temp\\Outlook Temp");
  const std::string cache_path = tree.win("~\\AppData\\Local\\npm-cache\\_cacache");
  const std::string logs_path = tree.win("~\\AppData\\Local\\npm-cache\\_logs");
  const std::string deps_path = tree.win("~\\Projects\\shop\\node_modules");
  auto offered = offered_in(results, {"systemJunk", "developerJunk", "projectDeps"});
  for (const auto& path : {outlook_path, cache_path, logs_path, deps_path}) {
    ASSERT_NE(std::find(offered.begin(), offered.end(), path), offered.end()) << path;
  }

  // After the scan: a draft saved beside the attachments, an entry the cache wrote, the log folder
  // replaced by one of the same name, the project worked on again.
  std::map<fs::path, uint64_t> canaries;
  write(outlook / "reply-draft.docx", std::string(30000, 'd'));
  write(cache / "index-v5/bb/new-entry", std::string(4000, 'e'));
  fs::rename(logs, home / "AppData/Local/npm-cache/_logs-moved");
  write(logs / "other-work.txt", "canary other work");
  make_old(logs / "other-work.txt");
  write(shop / "src/app.js", "new work");
  for (const fs::path& p :
       {outlook / "reply-draft.docx", cache / "index-v5/bb/new-entry", logs / "other-work.txt", shop / "src/app.js"}) {
    canaries[p] = checksum(p);
  }
  auto before = tree.sums();
  auto lines = testing::invoke_all(
      {clean_since_scan_request({outlook_path, cache_path, logs_path, deps_path}, results)}, env);

  ASSERT_NE(answer(lines, 1), nullptr);
  const Json& value = (*answer(lines, 1))["value"];
  for (const auto& [p, sum] : canaries) EXPECT_EQ(checksum(p), sum) << p;
  EXPECT_EQ(tree.sums(), before);
  // Outlook Temp was written in today: judged again as the scan judges Temp, it stays whole.
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(fs::exists(outlook / ("attachment" + std::to_string(i) + ".pdf"))) << i;
  EXPECT_FALSE(exists_as_entry(cache / "content-v2"));
  EXPECT_TRUE(fs::exists(shop / "node_modules/left-pad/index.js"));
  struct Row {
    std::string path;
    uint64_t freed;
    uint64_t changed;
  };
  for (const auto& [path, freed, changed_bytes] :
       std::vector<Row>{{outlook_path, 0, 35000}, {logs_path, 0, 17}, {deps_path, 0, 3000}}) {
    Json record = record_of(value, path);
    ASSERT_TRUE(record.is_object()) << path << " " << value.dump();
    EXPECT_EQ(record["error"], changed) << path;
    EXPECT_EQ(record.value("freedBytes", uint64_t{0}), freed) << path;
    EXPECT_EQ(record.value("changedBytes", uint64_t{0}), changed_bytes) << path;
  }
  // The cache's new entry stays with the folders that hold it; a host that tells no folder's birth
  // (Wine gives its last write) keeps the whole folder the entry was written into.
  Json record = record_of(value, cache_path);
  ASSERT_TRUE(record.is_object()) << value.dump();
  EXPECT_EQ(record["error"], changed);
  EXPECT_EQ(record.value("freedBytes", uint64_t{0}), value["reclaimedBytes"]);
  EXPECT_GE(record.value("freedBytes", uint64_t{0}), 6000u);
  EXPECT_EQ(record.value("freedBytes", uint64_t{0}) + record.value("changedBytes", uint64_t{0}), 11000u);
}

// Every row (a sub-item, or an item without any) of `category` lying below `folder`, with the size
// it showed.
std::map<std::string, uint64_t> rows_below(const Json& results, const std::string& category,
                                           const std::string& folder) {
  std::map<std::string, uint64_t> rows;
  for (const auto& item : results[category]["items"]) {
    const Json& subs = item["subItems"];
    for (const auto& row : subs.empty() ? Json::array({item}) : subs) {
      if (row["path"].get<std::string>().starts_with(folder)) rows[row["path"]] = row["size"].get<uint64_t>();
    }
  }
  return rows;
}

// What the rows showed their clean together frees: their sizes, and the bytes shared between rows
// that are all among them.
uint64_t shown_for(const Json& results, const std::map<std::string, uint64_t>& rows) {
  uint64_t shown = 0;
  for (const auto& [path, size] : rows) shown += size;
  // Each item of the rows that share bytes names them: counted once.
  std::set<Json> counted;
  for (const auto& [name, category] : results.items()) {
    if (!category.is_object() || !category.contains("items")) continue;
    for (const auto& item : category["items"]) {
      for (const auto& shared : item.value("sharedBytes", Json::array())) {
        bool all = std::all_of(shared["paths"].begin(), shared["paths"].end(),
                               [&](const Json& path) { return rows.count(path.get<std::string>()) > 0; });
        if (all && counted.insert(shared).second) shown += shared["size"].get<uint64_t>();
      }
    }
  }
  return shown;
}

// What the clean changes itself is no change: a built Rust project's binary has two names in its
// target folder, an idle pnpm project's files are hard links into the store, and each goes whole,
// freeing what its rows showed, cleaned together or the store first and the project in a second
// clean of the same program. What arrived in an offered folder after the scan stays and is counted
// as changed: a folder moved in whole with its old times, a file written into a folder below a
// read-only one (which keeps its mark), a hard link to the user's document. A part of a
// dependency folder of a project worked on since the scan stays, as a whole one does.
TEST(InvokeHostilePaths, WhatTheCleanChangesItselfIsNoChangeAndWhatArrivedStays) {
#ifdef _WIN32
  GTEST_SKIP() << "Wine's listing tells no file's count of names, so a hard link is sized once in each row; the "
                  "Linux stand-in runs this row with real hard links, renames and modes";
#endif
  const std::string changed =
      "Some or all of this changed after the scan, so what changed was left in place. Only what the scan measured "
      "was removed; what stayed is not counted as freed.";
  for (bool apart : {false, true}) {
    SCOPED_TRACE(apart ? "the store, then the rest" : "in one clean");
    CanaryTree tree;
    const fs::path home = tree.home_host();
    const fs::path app = home / "Projects/app", web = home / "Projects/web", api = home / "Projects/api";
    const fs::path store = home / "AppData/Local/pnpm/store/v10";
    const fs::path cache = home / "AppData/Local/npm-cache/_cacache";
    const fs::path thesis = home / "Documents/thesis", report = home / "Documents/report.docx";
    write(app / "Cargo.toml", "[package]\nname = \"app\"\n");
    write(app / "src/main.rs", "fn main() {}\n");
    write(app / "target/debug/.fingerprint/app-1234/bin-app", std::string(52, 'f'));
    write(app / "target/debug/app", std::string(30000, 'b'));
    write(web / "package.json", "{}");
    write(web / "pnpm-lock.yaml", "lockfileVersion: '9.0'\n");
    write(store / "files/3f/a1b2", std::string(20000, 'p'));
    write(store / "files/4e/c3d4", std::string(5000, 'q'));
    write(store / "index/3f/a1b2-index.json", "{}");
    fs::create_directories(web / "node_modules/.pnpm/left-pad@1.3.0/node_modules/left-pad");
    write(api / "requirements.txt", "requests\n");
    write(api / "main.py", "old");
    write(api / ".venv/pyvenv.cfg", "home = C:\\Python312\n");
    write(api / ".venv/Lib/site-packages/requests/api.py", std::string(6000, 'v'));
    write(api / ".venv/Scripts/python.exe", std::string(6000, 'x'));
    write(api / ".venv/notes.md", "canary notes");
    write(cache / "content-v2/sha512/aa/blob", std::string(6000, 'c'));
    write(cache / "index-v5/aa/entry", std::string(1000, 'i'));
    write(cache / "ro/old.bin", std::string(2000, 'o'));
    fs::create_directories(cache / "ro/sub");
    write(thesis / "chapter1.docx", std::string(4000, 't'));
    write(thesis / "figures/fig1.png", std::string(3000, 'g'));
    write(report, std::string(5000, 'r'));
    fs::create_directories(app / "target/debug/deps");
    std::error_code no_link;
    fs::create_hard_link(app / "target/debug/app", app / "target/debug/deps/app-1234", no_link);
    ASSERT_FALSE(no_link) << no_link.message();
    fs::create_hard_link(store / "files/3f/a1b2",
                         web / "node_modules/.pnpm/left-pad@1.3.0/node_modules/left-pad/index.js", no_link);
    ASSERT_FALSE(no_link) << no_link.message();
    for (const fs::path& folder : {app, web, api, store.parent_path().parent_path(), cache.parent_path(), thesis}) {
      make_old_tree(folder);
    }
    mark_read_only(cache / "ro");
    std::string program = KELPA_INVOKE_PATH;
#ifndef _WIN32
    // Only a user the permissions bind meets the read-only folder as such.
    if (can_run_as_nobody()) program = as_nobody(tree);
#endif
    EnvChanges env = without_tools(tree, auto_clean_env(tree));
    // A scan begun within a tick of the fixture's last change would take that change for one made
    // after it: the one whose offer is cleaned begins after a whole scan.
    testing::invoke_all({scan_request(1)}, env, program);

    auto scan = testing::invoke_all({scan_request(1)}, env, program);
    ASSERT_NE(answer(scan, 1), nullptr);
    const Json& results = (*answer(scan, 1))["value"];
    auto store_rows = rows_below(results, "developerJunk", tree.win("~\\AppData\\Local\\pnpm\\store"));
    auto rows = rows_below(results, "buildArtifacts", tree.win("~\\Projects\\app\\"));
    rows.merge(rows_below(results, "projectDeps", tree.win("~\\Projects\\web\\")));
    ASSERT_FALSE(store_rows.empty()) << results["developerJunk"].dump();
    ASSERT_EQ(rows.size(), 2u) << results["buildArtifacts"].dump() << results["projectDeps"].dump();
    const std::string cache_path = tree.win("~\\AppData\\Local\\npm-cache\\_cacache");
    const std::string lib = tree.win("~\\Projects\\api\\.venv\\Lib"),
                      scripts = tree.win("~\\Projects\\api\\.venv\\Scripts");
    auto venv = rows_below(results, "projectDeps", tree.win("~\\Projects\\api\\"));
    ASSERT_EQ(venv.size(), 2u) << results["projectDeps"].dump();
    ASSERT_EQ(rows_below(results, "developerJunk", cache_path).count(cache_path), 1u)
        << results["developerJunk"].dump();
    std::map<std::string, uint64_t> built = rows;
    built.insert(store_rows.begin(), store_rows.end());
    const uint64_t shown = shown_for(results, built);
    EXPECT_EQ(shown, 20000u + 5000u + 30000u + 52u + 2u);

    // After the scan: the thesis moved into the cache, a file written below the read-only folder,
    // a second name of the report made there, the api project worked on again.
    fs::rename(thesis, cache / "thesis");
    write(cache / "ro/sub/new.bin", std::string(1500, 'n'));
    fs::create_hard_link(report, cache / "report.docx", no_link);
    ASSERT_FALSE(no_link) << no_link.message();
    write(api / "main.py", "new work");
    const std::vector<fs::path> arrived = {cache / "thesis/chapter1.docx",
                                           cache / "thesis/figures/fig1.png",
                                           cache / "ro/sub/new.bin",
                                           cache / "report.docx",
                                           api / "main.py",
                                           api / ".venv/notes.md"};
    std::map<fs::path, uint64_t> canaries;
    for (const fs::path& p : arrived) canaries[p] = checksum(p);
    auto before = tree.sums();

    std::vector<std::string> rest = {cache_path, lib, scripts};
    for (const auto& [path, size] : rows) rest.push_back(path);
    std::vector<std::string> store_paths;
    for (const auto& [path, size] : store_rows) store_paths.push_back(path);
    std::vector<Json> cleaned;
    testing::InvokeProcess tool(env, program);
    // Each clean is answered before the next is asked, as a user cleans one selection after another.
    auto clean = [&](std::vector<std::string> paths) {
      tool.send(clean_since_scan_request(paths, results));
      while (auto line = tool.next()) {
        if (line->value("id", 0) == 1) {
          cleaned.push_back((*line)["value"]);
          return;
        }
      }
    };
    if (apart) {
      clean(store_paths);
    } else {
      rest.insert(rest.end(), store_paths.begin(), store_paths.end());
    }
    clean(rest);
    tool.close_input();
    std::vector<Json> ignored;
    tool.finish(ignored);

    ASSERT_EQ(cleaned.size(), apart ? 2u : 1u);
    uint64_t reclaimed = 0;
    for (const Json& value : cleaned) {
      reclaimed += value["reclaimedBytes"].get<uint64_t>();
      for (const auto& [path, size] : built) EXPECT_TRUE(record_of(value, path).is_null()) << value.dump();
    }
    const Json& value = cleaned.back();
    EXPECT_EQ(reclaimed, shown + 6000u + 1000u + 2000u) << value.dump();
    for (const fs::path& gone :
         {app / "target", web / "node_modules", store / "files", cache / "content-v2", cache / "ro/old.bin"}) {
      EXPECT_FALSE(exists_as_entry(gone)) << gone;
    }
    for (const auto& [p, sum] : canaries) EXPECT_EQ(checksum(p), sum) << p;
    EXPECT_EQ(tree.sums(), before);
    EXPECT_TRUE(is_read_only(cache / "ro"));
    struct Row {
      std::string path;
      uint64_t freed;
      uint64_t changed;
    };
    for (const auto& [path, freed, changed_bytes] :
         std::vector<Row>{{cache_path, 9000, 4000 + 3000 + 1500 + 5000}, {lib, 0, 6000}, {scripts, 0, 6000}}) {
      Json record = record_of(value, path);
      ASSERT_TRUE(record.is_object()) << path << " " << value.dump();
      EXPECT_EQ(record["error"], changed) << path;
      EXPECT_EQ(record.value("freedBytes", uint64_t{0}), freed) << path;
      EXPECT_EQ(record.value("changedBytes", uint64_t{0}), changed_bytes) << path;
    }
  }
}

// Two cleans of one folder at once: each books only what it removed, and neither calls the folder
// gone before it removed anything while it did remove some of it.
TEST(InvokeHostilePaths, TwoCleansOfOneFolderAtOnceBookEachByteOnce) {
  CanaryTree tree;
  const fs::path big = tree.home_host() / "AppData/Local/npm-cache/_cacache";
  for (int folder = 0; folder < 40; ++folder) {
    for (int file = 0; file < 50; ++file) {
      write(big / std::to_string(folder) / (std::to_string(file) + ".bin"), std::string(1000, 'b'));
    }
  }
  EnvChanges env = tree.env();
  auto before = tree.sums();
  const Json request = clean_request({tree.win("~\\AppData\\Local\\npm-cache\\_cacache")}, {}, false);

  auto second = std::async(std::launch::async, [&] { return testing::invoke_all({request}, env); });
  auto first = testing::invoke_all({request}, env);
  std::vector<std::vector<Json>> runs = {first, second.get()};

  EXPECT_EQ(tree.sums(), before);
  EXPECT_FALSE(exists_as_entry(big));
  uint64_t booked = 0;
  for (const auto& lines : runs) {
    ASSERT_NE(answer(lines, 1), nullptr);
    const Json& value = (*answer(lines, 1))["value"];
    booked += value["reclaimedBytes"].get<uint64_t>();
    for (const auto& error : value["errors"]) {
      EXPECT_FALSE(error["error"] == "Already gone. Nothing left to remove." && error.value("freedBytes", 0) > 0)
          << value.dump();
    }
  }
  EXPECT_EQ(booked, 40u * 50u * 1000u);
}

}  // namespace
}  // namespace kelpa
