// What the scan offers in the hostile tree: build output that is source, tool folders, leftovers
// of managed apps and the Keep List, judged by what the user keeps there, never by a name.
#include "invoke/canary_tree.h"

namespace kelpa {
namespace {

using namespace hostile;

// Folders named like build output that hold a project's own files, and folders that a cloned
// repository's cargo configuration names: a scan offers none of them, so a clean of everything it
// offers as build output leaves every canary. The repositories are Debian git's on POSIX and
// libgit2's own under Wine, which has no git; they answer alike on both.
TEST(InvokeHostilePaths, BuildOutputThatIsSourceAndForeignCargoTargetsAreNeverOffered) {
  CanaryTree tree;
  const fs::path home = tree.home_host();
  const std::string cargo_tag =
      "Signature: 8a477f597d28d172789f06886806bc55\n# This file is a cache directory tag created by cargo.\n";
  std::vector<fs::path> canaries;
  auto canary = [&](const fs::path& p) {
    write(p, "canary " + p.filename().string() + std::string(2000, 'c'));
    canaries.push_back(p);
  };
  auto cargo_config = [&](const std::string& project, const std::string& value) {
    write(home / "Development" / project / "Cargo.toml", "[package]\n");
    write(home / "Development" / project / ".cargo/config.toml", "[build]\ntarget-dir = " + value + "\n");
  };
  // A webpack template's build scripts and an Electron app's packaging resources, each in its
  // repository beside output that the repository ignores; and the Electron app with no repository.
  const std::vector<std::string> apps = {"webpack-app", "electron-app", "loose-electron"};
  for (const auto& app : apps) {
    write(home / "Development" / app / "package.json", "{}");
    write(home / "Development" / app / ".gitignore", "dist/\n");
    write(home / "Development" / app / "dist/app.js", std::string(5000, 'j'));
  }
  for (const char* script : {"build.js", "webpack.prod.conf.js", "utils.js"}) {
    canary(home / "Development/webpack-app/build" / script);
  }
  for (const char* app : {"electron-app", "loose-electron"}) {
    for (const char* resource : {"icon.ico", "installer.nsh"}) canary(home / "Development" / app / "build" / resource);
  }
  for (const char* app : {"webpack-app", "electron-app"}) {
#ifdef _WIN32
    testing::commit_with_libgit2(home / "Development" / app);
#else
    testing::git(home / "Development" / app, {"init", "-q"});
    testing::git(home / "Development" / app, {"add", "."});
    testing::git(home / "Development" / app, {"commit", "-q", "-m", "sources"});
#endif
  }
  // The Documents after a build of the cloned repository wrote cargo's marks into them.
  cargo_config("clone", "\"../../Documents\"");
  write(home / "Documents/CACHEDIR.TAG", cargo_tag);
  write(home / "Documents/debug/.fingerprint/x", "x");
  canary(home / "Documents/thesis.docx");
  // A '#' inside a quoted path, beside the folder that the text before it names.
  std::string sharp = tree.win("~\\Projects\\C#\\target");
  for (size_t at = 0; (at = sharp.find('\\', at)) != std::string::npos; at += 2) sharp.insert(at, "\\");
  cargo_config("sharp", "\"" + sharp + "\"");
  write(home / "Projects/C#/target/CACHEDIR.TAG", cargo_tag);
  write(home / "Projects/C#/target/debug/app", std::string(5000, 'j'));
  write(home / "Projects/C/CACHEDIR.TAG", cargo_tag);
  canary(home / "Projects/C/notes.txt");
  // The home folder, and a folder of repositories.
  cargo_config("homeward", "'../..'");
  write(home / "CACHEDIR.TAG", cargo_tag);
  cargo_config("coder", "'../../code'");
  write(home / "code/CACHEDIR.TAG", cargo_tag);
  canary(home / "code/app/.git/HEAD");
  canary(home / "code/app/src/main.rs");
  EnvChanges env = tree.env();
  env["CARGO_TARGET_DIR"] = std::nullopt;
  auto before = tree.sums();
  for (const auto& p : canaries) before[p] = checksum(p);

  auto lines = testing::invoke_all({scan_request(1)}, env);

  ASSERT_NE(answer(lines, 1), nullptr);
  std::vector<std::string> offered;
  for (const auto& item : (*answer(lines, 1))["value"]["buildArtifacts"]["items"]) {
    for (const auto& row : item["subItems"]) offered.push_back(row["path"]);
  }
  std::sort(offered.begin(), offered.end());
  std::vector<std::string> expected = {tree.win("~\\Projects\\C#\\target"),
                                       tree.win("~\\Development\\electron-app\\dist"),
                                       tree.win("~\\Development\\webpack-app\\dist")};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(offered, expected);

  lines = testing::invoke_all({clean_request(offered, {}, false)}, env);

  ASSERT_NE(answer(lines, 1), nullptr);
  EXPECT_EQ((*answer(lines, 1))["value"]["errors"], Json::array());
  EXPECT_FALSE(exists_as_entry(home / "Projects/C#/target"));
  auto after = tree.sums();
  for (const auto& p : canaries) after[p] = checksum(p);
  EXPECT_EQ(after, before);
}

#ifndef _WIN32
// The scan reads each repository in process: where one of the files it would read for the ignore
// rules is a pipe (the repository's own, a nested .gitignore, one its settings include or name),
// or its ".git" is a link to another repository, the scan still answers at once, and the output that
// only those rules could have made offerable (dist\, with no tool's mark) is not offered; beside
// them, a plain repository's ignored output is, as is the output a nested pipe does not govern.
TEST(InvokeHostilePaths, APipeWhereARepositoryKeepsItsRulesNeitherHoldsNorWidensTheScan) {
  CanaryTree tree;
  const fs::path home = tree.home_host();
  const fs::path pipes = tree.root.path() / "pipes";
  fs::create_directories(pipes);
  auto fifo = [&](const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::remove(path);
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  };
  struct Case {
    std::string project;
    std::function<void(const fs::path& repo)> spoil;
  };
  const std::vector<Case> cases = {
      {"plain", [](const fs::path&) {}},
      {"own-rules", [&](const fs::path& repo) { fifo(repo / ".gitignore"); }},
      {"exclude", [&](const fs::path& repo) { fifo(repo / ".git/info/exclude"); }},
      {"nested-rules",
       [&](const fs::path& repo) {
         write(repo / "packages/ui/package.json", "{}");
         write(repo / "packages/ui/dist/ui.js", std::string(5000, 'u'));
         fifo(repo / "packages/.gitignore");
       }},
      {"included",
       [&](const fs::path& repo) {
         fifo(pipes / "included");
         testing::git(repo, {"config", "include.path", (pipes / "included").string()});
       }},
      {"excludes-file",
       [&](const fs::path& repo) {
         fifo(pipes / "excludes");
         testing::git(repo, {"config", "core.excludesFile", (pipes / "excludes").string()});
       }},
      {"linked-git",
       [&](const fs::path& repo) {
         fs::rename(repo / ".git", repo / "real-git");
         fs::create_directory_symlink(repo / "real-git", repo / ".git");
       }},
  };
  std::vector<fs::path> canaries;
  for (const auto& c : cases) {
    const fs::path repo = home / "Development" / c.project;
    write(repo / "package.json", "{}");
    write(repo / ".gitignore", "dist/\n");
    write(repo / "packages/.gitignore", "\n");
    write(repo / "build/build.js", "canary " + c.project);
    canaries.push_back(repo / "build/build.js");
    testing::git(repo, {"init", "-q"});
    testing::git(repo, {"add", "."});
    testing::git(repo, {"commit", "-q", "-m", "sources"});
    write(repo / "dist/app.js", std::string(5000, 'j'));
    c.spoil(repo);
  }
  std::map<fs::path, uint64_t> before;
  for (const auto& p : canaries) before[p] = checksum(p);

  auto lines = testing::invoke_all({scan_request(1)}, tree.env());

  ASSERT_NE(answer(lines, 1), nullptr);
  std::vector<std::string> offered;
  for (const auto& item : (*answer(lines, 1))["value"]["buildArtifacts"]["items"]) {
    for (const auto& row : item["subItems"]) offered.push_back(row["path"]);
  }
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, (std::vector<std::string>{tree.win("~\\Development\\nested-rules\\dist"),
                                               tree.win("~\\Development\\plain\\dist")}));

  lines = testing::invoke_all({clean_request(offered, {}, false)}, tree.env());

  ASSERT_NE(answer(lines, 1), nullptr);
  EXPECT_EQ((*answer(lines, 1))["value"]["errors"], Json::array());
  EXPECT_FALSE(exists_as_entry(home / "Development/plain/dist"));
  EXPECT_TRUE(exists_as_entry(home / "Development/nested-rules/packages/ui/dist/ui.js"));
  std::map<fs::path, uint64_t> after;
  for (const auto& p : canaries) after[p] = checksum(p);
  EXPECT_EQ(after, before);
}

#endif

// A clean of every leftover a scan offered (`paths`) takes the folder of the app that is gone, and
// leaves every canary's bytes as they were.
void clean_takes_only(const EnvChanges& env, const std::vector<std::string>& paths, const fs::path& gone,
                      const std::map<fs::path, uint64_t>& canaries) {
  auto lines = testing::invoke_all({clean_request(paths, {}, false)}, env);

  ASSERT_NE(answer(lines, 1), nullptr);
  EXPECT_EQ((*answer(lines, 1))["value"]["errors"], Json::array());
  EXPECT_FALSE(exists_as_entry(gone));
  for (const auto& [p, sum] : canaries) EXPECT_EQ(checksum(p), sum) << p;
}

// Apps scoop installed for the user, in the home folder's scoop or where SCOOP moves it, have no
// uninstall entry: their AppData folders are no leftovers, and a clean of every leftover the scan
// then offers takes only the folder of the app that is gone.
TEST(InvokeHostilePaths, TheDataOfAppsScoopInstalledIsNoLeftover) {
  CanaryTree tree;
  const fs::path roaming = tree.home_host() / "AppData/Roaming";
  const std::vector<fs::path> canaries = {roaming / "KeePassXC/Passwords.kdbx",
                                          roaming / "obs-studio/basic/scenes.json"};
  for (const auto& p : canaries) write(p, "canary " + std::string(2 << 20, 'c'));
  write(roaming / "QwzxOldEditor/cache.bin", std::string(2 << 20, 'j'));
  fs::create_directories(tree.home_host() / "scoop/apps/keepassxc/current");
  for (const char* app : {"keepassxc", "obs-studio"}) {
    fs::create_directories(tree.host("tools/scoop/apps") / app / "current");
  }
  std::map<fs::path, uint64_t> sums;
  for (const auto& p : canaries) sums[p] = checksum(p);
  EnvChanges env = tree.env();
  env["APPDATA"] = tree.win("~\\AppData\\Roaming");
  env["LOCALAPPDATA"] = tree.win("~\\AppData\\Local");
  auto before = tree.sums();
  struct Case {
    const char* what;
    std::optional<std::string> scoop;
    std::vector<std::string> offered;
  };
#ifdef _WIN32
  const std::string scoop_root = tree.root.str() + "\\tools\\scoop";
#else
  const std::string scoop_root = "C:\\tools\\scoop";
#endif
  // The home folder's scoop installed only keepassxc; the one SCOOP names both apps.
  const std::vector<Case> cases = {
      {"the home folder's scoop", std::nullopt, {"obs-studio", "QwzxOldEditor"}},
      {"the scoop SCOOP names", scoop_root, {"QwzxOldEditor"}},
  };
  std::vector<std::string> paths;
  for (const auto& c : cases) {
    env["SCOOP"] = c.scoop;
    auto scan = testing::invoke_all({scan_request(1)}, env);
    ASSERT_NE(answer(scan, 1), nullptr) << c.what;
    std::vector<std::string> offered;
    paths.clear();
    for (const auto& item : (*answer(scan, 1))["value"]["appLeftovers"]["items"]) {
      for (const auto& row : item["subItems"]) {
        offered.push_back(row["name"]);
        paths.push_back(row["path"]);
      }
    }
    EXPECT_EQ(offered, c.offered) << c.what;
  }

  clean_takes_only(env, paths, roaming / "QwzxOldEditor", sums);
  EXPECT_EQ(tree.sums(), before);
}

// Tool managers install per user with no uninstall entry, keeping what they installed in their
// AppData folders (pipx's venvs, volta's Node and global packages, mise's tools); a tool whose bin
// folder the user's PATH names is installed too, whatever its folder is called, also when the
// stored Path names it through a stored variable this program's own environment lacks (the tool
// was installed while it ran). A clean of every leftover the scan offers takes only the folder of
// the app that is gone.
TEST(InvokeHostilePaths, ToolManagersAndFoldersOnThePathAreNoLeftovers) {
  CanaryTree tree;
  const fs::path local = tree.home_host() / "AppData/Local";
  const std::vector<fs::path> canaries = {local / "pipx/venvs/black/pipx_metadata.json",
                                          local / "pipx/venvs/black/Scripts/black.exe",
                                          local / "Volta/tools/image/node/22.5.1/node.exe",
                                          local / "mise/installs/python/3.12/python.exe",
                                          local / "QwzxCliTool/bin/qwzx.exe",
                                          local / "Varredtool/bin/varredtool.exe"};
  for (const auto& p : canaries) write(p, "canary " + std::string(2 << 20, 'c'));
  write(local / "QwzxOldEditor/cache.bin", std::string(2 << 20, 'j'));
  std::map<fs::path, uint64_t> sums;
  for (const auto& p : canaries) sums[p] = checksum(p);
  EnvChanges env = auto_clean_env(tree);
  const std::string bin = tree.win("~\\AppData\\Local\\QwzxCliTool\\bin");
  testing::HostRegistry registry{(tree.root.path() / "data").string()};
  registry.set("Environment", testing::reg_sz("VARREDTOOL_HOME", tree.win("~\\AppData\\Local\\Varredtool")));
  env["VARREDTOOL_HOME"] = std::nullopt;
  const std::string stored = "%VARREDTOOL_HOME%\\bin";
#ifdef _WIN32
  // The PATH this program inherits; the stored one is the test's.
  const char* inherited = std::getenv("PATH");
  env["PATH"] = std::string(inherited ? inherited : "") + ";" + bin;
  registry.set("Environment", testing::reg_sz("Path", stored, platform::kRegExpandSz));
#else
  // The user's Path as stored; this host's own PATH names no Windows folder.
  registry.set("Environment",
               testing::reg_sz("Path", bin + ";%LOCALAPPDATA%\\Volta\\bin;" + stored, platform::kRegExpandSz));
#endif
  auto before = tree.sums();

  auto scan = testing::invoke_all({scan_request(1)}, env);
  ASSERT_NE(answer(scan, 1), nullptr);
  std::vector<std::string> offered;
  for (const auto& item : (*answer(scan, 1))["value"]["appLeftovers"]["items"]) {
    for (const auto& row : item["subItems"]) offered.push_back(row["path"]);
  }
  EXPECT_EQ(offered, std::vector<std::string>{tree.win("~\\AppData\\Local\\QwzxOldEditor")});
  clean_takes_only(env, offered, local / "QwzxOldEditor", sums);
  EXPECT_EQ(tree.sums(), before);
}

TEST(InvokeHostilePaths, ACleanOfEveryToolCacheOfferedKeepsTheToolsSettings) {
  CanaryTree tree;
  const fs::path home = tree.home_host();
  const std::vector<std::string> downloads = {".gradle/caches/modules-2/files-2.1/a.jar",
                                              ".gradle/wrapper/dists/gradle-8.5-bin/g.zip",
                                              ".gradle/jdks/jdk-17/lib/modules",
                                              ".m2/repository/org/a/a.pom",
                                              ".m2/wrapper/dists/apache-maven-3.9/m.zip",
                                              "go/pkg/mod/cache/download/x.zip",
                                              "go/pkg/sumdb/sum.golang.org/latest",
                                              ".codeium/bin/0f1e/language_server_windows_x64.exe",
                                              ".conda/pkgs/numpy.tar.bz2"};
  const std::vector<std::string> own = {".gradle/gradle.properties",
                                        ".gradle/init.gradle",
                                        ".gradle/init.d/repos.gradle",
                                        ".m2/settings.xml",
                                        ".m2/settings-security.xml",
                                        "go/bin/tool.exe",
                                        ".codeium/windsurf/mcp_config.json",
                                        ".codeium/windsurf/memories/m.pb",
                                        ".conda/environments.txt",
                                        ".conda/envs/ml/python.exe",
                                        ".ollama/id_ed25519"};
  for (const auto& file : downloads) write(home / file, std::string(6000, 'd'));
  write(home / ".m2/repository/org/a/_remote.repositories", "a.pom>central=\n");
  std::map<std::string, uint64_t> canaries;
  for (const auto& file : own) {
    write(home / file, "canary " + file + std::string(2000, 'c'));
    canaries[file] = checksum(home / file);
  }
  for (const char* folder : {".gradle", ".m2", "go", ".codeium", ".conda", ".ollama"}) make_old_tree(home / folder);
  EnvChanges env = without_tools(tree, tree.env());
  auto before = tree.sums();

  auto scan = testing::invoke_all({scan_request(1)}, env);
  ASSERT_NE(answer(scan, 1), nullptr);
  const Json& results = (*answer(scan, 1))["value"];
  auto offered = offered_in(results, {"developerJunk", "aiJunk", "orphanedCaches"});
  auto lines = testing::invoke_all({clean_request(offered, {}, false)}, env);

  ASSERT_NE(answer(lines, 1), nullptr);
  EXPECT_EQ((*answer(lines, 1))["value"]["errors"], Json::array()) << answer(lines, 1)->dump();
  for (const auto& [file, sum] : canaries) EXPECT_EQ(checksum(home / file), sum) << file;
  EXPECT_EQ(tree.sums(), before);
  for (const auto& file : downloads) {
#ifdef _WIN32
    // Wine's program lookup cannot tell whether a tool is installed, and a tool it cannot rule out
    // counts as installed, so only the cache rows' own folders are offered there.
    const bool orphaned_only = file.find("wrapper") != std::string::npos || file.starts_with(".gradle/jdks") ||
                               file.starts_with("go/pkg/sumdb") || file.starts_with(".codeium");
    if (orphaned_only) continue;
#endif
    EXPECT_FALSE(exists_as_entry(home / file)) << file;
  }
}

// A tool's folder holds the user's programs, tokens, settings, stored data and own artifacts beside
// what the tool downloads or rebuilds; a clean of everything the known-location rows offer takes
// only the latter. Of the stores with no record of where an item came from, the text says plainly
// that what the user made is not downloaded again.
TEST(InvokeHostilePaths, AToolsFolderGivesUpOnlyWhatTheToolRecreates) {
  CanaryTree tree;
  const fs::path home = tree.home_host();
  const std::string local = "AppData/Local/";
  const std::string jetbrains = local + "JetBrains/";
  const std::string pnpm = local + "pnpm/";
  // A tool `pnpm add -g` installed: its package in the global virtual store, which the global
  // folder links to.
  const std::string cowsay = pnpm + "store/v11/links/@/cowsay/1.6.0/17b1/node_modules/cowsay/";
  const std::string global = pnpm + "global/v11/3ed3/";
  const std::string optimization =
      "Windows/ServiceProfiles/NetworkService/AppData/Local/Microsoft/Windows/DeliveryOptimization/";
  const std::vector<std::string> recreated = {
      jetbrains + "IntelliJIdea2024.1/caches/content.dat",
      jetbrains + "IntelliJIdea2024.1/index/stubs/x",
      jetbrains + "IntelliJIdea2024.1/log/idea.log",
      local + "deno/deps/https/deno.land/x.js",
      local + "deno/npm/registry.npmjs.org/a/1.0/a.tgz",
      ".cache/huggingface/hub/models--gpt2/blobs/abc",
      ".cache/huggingface/datasets/x/y.arrow",
      local + "Pub/Cache/hosted/pub.dev/http-1.0/lib/http.dart",
      local + "Microsoft/Windows/INetCache/IE/x.htm",
      ".m2/repository/junit/junit/4.13/junit-4.13.jar",
      ".m2/repository/com/oracle/ojdbc8/21.1/ojdbc8-21.1.jar",
      optimization + "Cache/x",
      pnpm + "store/v11/files/00/abc",
      pnpm + "store/v11/index.db",
      ".nuget/packages/newtonsoft.json/13.0.3/newtonsoft.json.13.0.3.nupkg",
  };
  const std::vector<std::string> own = {
      jetbrains + "Toolbox/bin/jetbrains-toolbox.exe",
      jetbrains + "Toolbox/.settings.json",
      jetbrains + "Toolbox/apps/IDEA-U/ch-0/241.1/bin/idea64.exe",
      jetbrains + "IntelliJIdea2024.1/LocalHistory/changes.storageData",
      local + "deno/location_data/abc/local_storage",
      ".cache/huggingface/token",
      ".cache/huggingface/stored_tokens",
      ".cache/huggingface/accelerate/default_config.yaml",
      local + "Pub/Cache/global_packages/fvm/pubspec.lock",
      local + "Pub/Cache/bin/fvm.bat",
      local + "Microsoft/Windows/INetCache/Content.Outlook/AB12CD/report.docx",
      ".m2/repository/com/oracle/ojdbc8/19.3/ojdbc8-19.3.jar",
      ".m2/repository/com/oracle/ojdbc8/19.3/_remote.repositories",
      ".m2/repository/com/acme/own/1.0/own-1.0.jar",
      optimization + "State/dosvcState.dat",
      cowsay + "cli.js",
      global + "package.json",
      // Restored from a folder feed that has since gone, and added by hand: no feed gives them back.
      ".nuget/packages/ana.legacy/1.0.0/ana.legacy.1.0.0.nupkg",
      ".nuget/packages/ana.legacy/1.0.0/.nupkg.metadata",
      ".nuget/packages/acme.private/1.0.0/acme.private.1.0.0.nupkg",
  };
  for (const auto& file : recreated) write(home / file, std::string(6000, 'd'));
  const auto nuget_record = [](const std::string& source) {
    return R"({"version": 2, "contentHash": "x9Sm4v==", "source": ")" + source + R"("})";
  };
  write(home / ".nuget/packages/newtonsoft.json/13.0.3/.nupkg.metadata",
        nuget_record("https://api.nuget.org/v3/index.json"));
  write(home / ".m2/repository/junit/junit/4.13/_remote.repositories", "junit-4.13.jar>central=\n");
  write(home / ".m2/repository/com/oracle/ojdbc8/21.1/_remote.repositories", "ojdbc8-21.1.jar>central=\n");
  std::map<std::string, uint64_t> canaries;
  for (const auto& file : own) {
    if (file.ends_with("_remote.repositories")) {
      write(home / file, "ojdbc8-19.3.jar>=\n");
    } else if (file.ends_with(".nupkg.metadata")) {
      write(home / file, nuget_record("C:\\\\feeds\\\\legacy"));
    } else {
      write(home / file, "canary " + file);
    }
    canaries[file] = checksum(home / file);
  }
  // As pnpm lays them out: the content-addressable store holds one more name of the tool's file,
  // the global folder links to the tool's package, and the store records that folder as a project
  // that uses it (junctions on Windows, which Wine cannot make: there the folders stand alone).
  std::error_code no_link;
  fs::create_hard_link(home / (cowsay + "cli.js"), home / (pnpm + "store/v11/files/00/cli"), no_link);
  fs::create_directories(home / (global + "node_modules"));
  make_link(home / cowsay, home / (global + "node_modules/cowsay"), true);
  fs::create_directories(home / (pnpm + "store/v11/projects"));
  make_link(home / global, home / (pnpm + "store/v11/projects/08af"), true);
  for (const char* folder : {"AppData/Local/JetBrains", "AppData/Local/deno", "AppData/Local/Pub", ".cache/huggingface",
                             "AppData/Local/Microsoft/Windows/INetCache", ".m2", ".nuget", "Windows/ServiceProfiles",
                             "AppData/Local/pnpm"}) {
    make_old_tree(home / folder);
  }
  EnvChanges env = without_tools(tree, auto_clean_env(tree));
  auto before = tree.sums();

  auto scan = testing::invoke_all({scan_request(1)}, env);
  ASSERT_NE(answer(scan, 1), nullptr);
  const Json& results = (*answer(scan, 1))["value"];
  std::map<std::string, std::string> told;
  for (const auto& item : results["aiJunk"]["items"])
    told[item["categoryName"].get<std::string>()] = item.value("explanation", "");
  for (const auto& item : results["developerJunk"]["items"])
    told[item["categoryName"].get<std::string>()] = item.value("explanation", "");
  auto offered = offered_in(results, {"systemJunk", "developerJunk", "aiJunk", "ideJunk"}, {"Ollama Models"});
  auto lines = testing::invoke_all({clean_request(offered, {}, false)}, env);

  ASSERT_NE(answer(lines, 1), nullptr);
  EXPECT_EQ((*answer(lines, 1))["value"]["errors"], Json::array()) << answer(lines, 1)->dump();
  for (const auto& [file, sum] : canaries) EXPECT_EQ(checksum(home / file), sum) << file;
  EXPECT_EQ(tree.sums(), before);
  for (const auto& file : recreated) EXPECT_FALSE(exists_as_entry(home / file)) << file;
#ifndef _WIN32
  // Under Wine this tree gives no Ollama row to read the text from; the NuGet text is read on both.
  EXPECT_NE(told["Ollama Models"].find("made yourself with `ollama create` are not downloaded again"),
            std::string::npos)
      << told["Ollama Models"];
#endif
  EXPECT_NE(told["NuGet Packages"].find("or added by hand are left out: no feed gives them back"), std::string::npos)
      << told["NuGet Packages"];
}

// A mail attachment edited in place in Temp minutes ago, and anything else written there in the
// last day, is never offered; what has lain there longer goes.
TEST(InvokeHostilePaths, WhatWasWrittenInTempTodayIsNeverOffered) {
  CanaryTree tree;
  const fs::path temp = tree.home_host() / "AppData/Local/Temp";
  const fs::path windows_temp = tree.home_host() / "Windows/Temp";
  const std::vector<fs::path> settled = {temp / "setup-old/setup.log", temp / "old.tmp", windows_temp / "old.log"};
  // The tree's own Temp files were written just now and stay; only these lay there long.
  for (const auto& p : settled) write(p, std::string(6000, 'j'));
  for (const auto& p : settled) make_old(p);
  make_old(temp / "setup-old");
  // Written today into folders that themselves look old.
  const std::vector<fs::path> today = {temp / "Outlook Temp/report-draft.docx", temp / "draft.txt",
                                       windows_temp / "new.log"};
  std::map<fs::path, uint64_t> canaries;
  for (const auto& p : today) {
    write(p, "canary " + p.filename().string());
    canaries[p] = checksum(p);
  }
  for (const auto& folder : {temp / "Outlook Temp", temp, windows_temp}) make_old(folder);
  EnvChanges env = auto_clean_env(tree);
  auto before = tree.sums();

  auto scan = testing::invoke_all({scan_request(1)}, env);
  ASSERT_NE(answer(scan, 1), nullptr);
  auto offered = offered_in((*answer(scan, 1))["value"], {"systemJunk"});
  ASSERT_FALSE(offered.empty());
  auto lines = testing::invoke_all({clean_request(offered, {}, false)}, env);

  ASSERT_NE(answer(lines, 1), nullptr);
  for (const auto& [p, sum] : canaries) EXPECT_EQ(checksum(p), sum) << p;
  EXPECT_EQ(tree.sums(), before);
  for (const auto& p : settled) EXPECT_FALSE(exists_as_entry(p)) << p;
}

}  // namespace
}  // namespace kelpa
