// The hostile tree the invoke suites clean against: a home folder with its junk beside canaries
// (files that must stay byte for byte) in another user's folder and outside every allowed place,
// links out of the home folder, shared git folders, and the helpers the hostile suites share.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/byte_text.h"
#include "support/committed_repo.h"
#include "support/deep_folder.h"
#include "support/fakes.h"
#include "support/file_times.h"
#include "support/git_repo.h"
#include "support/host_registry.h"
#include "support/invoke_process.h"
#include "support/libgit2_repo.h"
#include "support/loopback_server.h"
#include "support/registry_values.h"
#include "support/stuck_git.h"
#include "support/wine_host.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace kelpa::hostile {

namespace fs = std::filesystem;

using testing::answer;

using testing::EnvChanges;

using testing::TempDir;

inline const std::string kOutside =
    "Skipped: outside your user folder. Kelpa only removes files inside your own user folder and attached drives.";

inline const std::string kKept = "Skipped: on your Keep List";

inline const std::string kRewritten =
    "Skipped: a name in this path ends in a dot or a space, or holds a colon, so Windows would read it as another "
    "file. Nothing was touched.";

// The digest of the blob in the model stores of the canary tree.
inline const std::string kBlobDigits(64, '7');

// Five names of 60 letters below the temp folder: every path below it is longer than 260 characters.
inline const std::string kLongFolder = [] {
  std::string folder = "AppData/Local/Temp/long";
  for (char c = 'a'; c < 'f'; ++c) folder += "/" + std::string(60, c);
  return folder;
}();

// FNV-1a of a file's bytes; 0 for a file that cannot be read.
inline uint64_t checksum(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return 0;
  uint64_t hash = 14695981039346656037ull;
  for (char c; in.get(c);) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

inline void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline bool exists_as_entry(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

// Links need a privilege on Windows that a test may lack; a case that needs one is skipped then.
inline bool make_link(const fs::path& target, const fs::path& link, bool folder) {
  std::error_code ec;
  if (folder) fs::create_directory_symlink(target, link, ec);
  else fs::create_symlink(target, link, ec);
  return !ec;
}

#ifdef _WIN32
// The form that keeps every name as it is: Win32 drops a name's trailing dots and spaces.
inline std::wstring verbatim(const fs::path& p) { return L"\\\\?\\" + fs::path(p).make_preferred().wstring(); }

#endif

// Read and written long ago, so the scan's downloads offer the file.
inline void make_old(const fs::path& p) { testing::set_written_at(p, 1'600'000'000); }

// A folder and everything below it, a link itself and never what it leads to, written long ago: the Temp rows offer
// only what nothing was written in for a day. A folder the listing cannot enter (under Wine, one whose path is too
// long for mingw's listing) ends only its own share, never its siblings' as one recursive listing would.
inline void date_tree_old(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code kind;
    if (!it->is_symlink(kind) && it->is_directory(kind)) {
      date_tree_old(it->path());
    } else {
      make_old(it->path());
    }
  }
  make_old(folder);
}

// The same, settled: a scan or an auto-clean may start at once and still see none of it as changed.
inline void make_old_tree(const fs::path& folder) {
  date_tree_old(folder);
  testing::let_stamps_settle();
}

// A home folder with its junk, another user's folder and a folder outside every allowed place, each
// holding canaries, repositories' refs among them; links from the home folder out of it. On this
// host the tree is drive C:, so the outside folder lies on no drive at all; on Windows it is a temp
// folder beside the home.
class CanaryTree {
 public:
  CanaryTree() {
    for (const char* canary : {"outside/keep.txt", "outside/sub/x.txt", "outside/victim/precious.txt"}) {
      canary_(root.path() / canary);
    }
    canary_(host("Users/bob/diary.txt"));
    canary_(home_host() / "AppData/Roaming/Code/User/globalStorage/state.vscdb");
    canary_(home_host() / "AppData/Local/Temp/sub/kept.txt");
    canary_(home_host() / "AppData/Local/Temp/other/inner/keepme.txt");
    canary_(home_host() / "Docs/report.txt");
    write(home_host() / "AppData/Local/Temp/other/junk.bin", std::string(9000, 'j'));
    write(home_host() / "AppData/Local/Temp/other/inner-not/junk.bin", std::string(3000, 'j'));
    write(home_host() / "AppData/Roaming/Code/User/globalStorage/other.json", "{}");
#ifndef _WIN32
    // The stand-in's disk compares names as its host does: this is another folder than the home.
    canary_(host("USERS/ANA/upper.txt"));
#endif
    // Repositories whose refs git would delete: another user's, one outside, and the home folder's
    // own around every folder below it.
    for (const fs::path& repo : {host("Users/bob/repo"), root.path() / "outside/repo", home_host()}) {
      canary_(repo / ".git/refs/original/refs/heads/main");
    }
#ifndef _WIN32
    canary_(host("USERS/ANA/repo/.git/refs/original/refs/heads/main"));
#endif
    write(home_host() / "Inside/junk.txt", "junk");
    // Agent sessions: a transcript's companion folders go along with it to the Recycle Bin, and
    // nothing else of the agent's folders.
    const fs::path project = home_host() / ".claude/projects/-app";
    for (const char* transcript : {"S.jsonl", "..jsonl", "...jsonl", "L.jsonl"}) write(project / transcript, "{}\n");
    write(project / "S/tool-results/r.txt", "junk");
    write(home_host() / ".claude/file-history/S/v1", "junk");
    canary_(project / "other.jsonl");
    write(project / "Memory.jsonl", "{}\n");
    canary_(project / "memory/notes.md");
    canary_(home_host() / ".claude/file-history/other/v1");
    write(home_host() / "linked/.claude/projects/-app/sub.jsonl", "{}\n");
    fs::create_directories(home_host() / "git-lnk");
    links = make_link(root.path() / "outside", home_host() / "lnk", true) &&
            make_link(root.path() / "outside/repo", home_host() / "repo-lnk", true) &&
            make_link(host("Users/bob/repo"), home_host() / "bob-lnk", true) &&
            make_link(root.path() / "outside/repo/.git", home_host() / "git-lnk/.git", true) &&
            make_link(home_host() / "Inside", home_host() / "inside-lnk", true) &&
            make_link(root.path() / "nowhere", home_host() / "dangling", false) &&
            make_link("looping", home_host() / "looping", false) &&
            make_link(root.path() / "outside", project / "L", true) &&
            make_link(root.path() / "outside", home_host() / "linked/.claude/file-history", true) && model_stores_();
    links = shared_git_folders_() && links;
    long_named_();
    // A second name of a canary's bytes, and what the mount cases mount on or clean around.
    std::error_code ec;
    fs::create_hard_link(home_host() / "Docs/report.txt", home_host() / "AppData/Local/Temp/hard.bin", ec);
    hard_link = !ec;
    write(home_host() / "AppData/Local/Temp/bind/junk.bin", std::string(7000, 'j'));
    for (const char* folder :
         {"AppData/Local/Temp/bind/inner", "AppData/Local/Microsoft/Windows/INetCache", "AppData/Local/Temp/out-mnt"}) {
      fs::create_directories(home_host() / folder);
    }
    fs::create_directories(root.path() / "data/Trash/files/old/inner");
    write(root.path() / "data/Trash/info/old.trashinfo", "[Trash Info]\nPath=/old\nDeletionDate=2020-01-01T00:00:00\n");
#ifndef _WIN32
    // The Windows Temp folder as two host folders that Windows would read as one.
    write(host("Windows/Temp/x.txt"), "junk");
    write(host("Windows/temp/y.txt"), "junk");
#endif
  }

  fs::path host(const std::string& relative) const {
#ifdef _WIN32
    return root.path() / relative;
#else
    return root.path() / "c" / relative;
#endif
  }
  fs::path home_host() const { return host("Users/ana"); }
  std::string home() const { return users() + "\\ana"; }
  // "~" at the start, or after a git-refs path's or message's lead, stands for the home folder;
  // "~bob" for another user's.
  std::string win(const std::string& text) const {
    for (std::string_view lead : {"gitrefs://", "Not a git repository: ", "\""}) {
      if (text.starts_with(lead)) return std::string(lead) + win(text.substr(lead.size()));
    }
    if (text.starts_with("~bob")) return users() + "\\bob" + text.substr(4);
    // The home folder through this machine's administrative share of its drive.
    const std::string drive_rest = home().substr(2);
    if (text.starts_with("~localhost"))
      return "\\\\localhost\\" + home().substr(0, 1) + "$" + drive_rest + text.substr(10);
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(home()[0])));
    if (text.starts_with("~unc"))
      return "\\\\?\\UNC\\127.0.0.1\\" + std::string(1, letter) + "$" + drive_rest + text.substr(4);
    // Through this machine's own name, and through a server no one knows as this machine.
    if (text.starts_with("~machine"))
      return "\\\\" + machine() + "\\" + home().substr(0, 1) + "$" + drive_rest + text.substr(8);
    if (text.starts_with("~nas")) return "\\\\nas\\" + home().substr(0, 1) + "$" + drive_rest + text.substr(4);
    return text.starts_with('~') ? home() + text.substr(1) : text;
  }

  EnvChanges env() const {
    EnvChanges env = {{"USERPROFILE", home()}};
#ifndef _WIN32
    env["COMPUTERNAME"] = machine();
    env["KELPA_DRIVES"] = "C=" + (root.path() / "c").string();
    env["XDG_DATA_HOME"] = (root.path() / "data").string();
#endif
    return env;
  }

  std::map<fs::path, uint64_t> sums() const {
    std::map<fs::path, uint64_t> out;
    for (const auto& c : canaries_) out[c] = checksum(c);
    return out;
  }

  TempDir root;
  bool links = false;
  bool hard_link = false;
#ifdef _WIN32
  // Declared after the root, so they go before it.
  testing::HostLinks host_links;
#endif

 private:
  // The name this machine answers to: Windows', or the stand-in's on this host.
  static std::string machine() {
#ifdef _WIN32
    const char* name = std::getenv("COMPUTERNAME");
    return name ? name : "";
#else
    return "KELPA-PC";
#endif
  }
  std::string users() const {
#ifdef _WIN32
    return root.str() + "\\Users";
#else
    return "C:\\Users";
#endif
  }
  void canary_(const fs::path& p) {
    write(p, "canary " + p.filename().string() + std::string(2000, 'c'));
    canaries_.push_back(p);
  }
  // Model stores in the home folder whose index folders or entries lead outside it, to what a
  // repair after the blob's removal would touch if it followed them: a manifest that uses the blob
  // and a snapshot link that names it.
  bool model_stores_() {
    const fs::path outside = root.path() / "outside";
    const fs::path manifest = outside / "manifests/registry.ollama.ai/library/m/latest";
    write(manifest, R"({"config":{"digest":"sha256:)" + kBlobDigits + R"("},"layers":[]})");
    canaries_.push_back(manifest);
    fs::create_directories(outside / "snapshots/rev");
    write(home_host() / (".ollama/models/blobs/sha256-" + kBlobDigits), "blob");
    write(home_host() / (".cache/huggingface/hub/models--acme--tiny/blobs/" + kBlobDigits), "blob");
    write(home_host() / ("store/blobs/sha256-" + kBlobDigits), "blob");
    fs::create_directories(home_host() / "store/manifests");
    return make_link("../../blobs/" + kBlobDigits, outside / "snapshots/rev/model.safetensors", false) &&
           make_link(outside / "manifests", home_host() / ".ollama/models/manifests", true) &&
           make_link(outside / "snapshots", home_host() / ".cache/huggingface/hub/models--acme--tiny/snapshots",
                     true) &&
           make_link(outside / "manifests/registry.ollama.ai", home_host() / "store/manifests/registry.ollama.ai",
                     true) &&
           make_link(manifest, home_host() / "store/manifests/latest", false);
  }

  // Repositories in the home folder whose ".git" sends git to a repository outside it: a common
  // folder named by "commondir" (relative, or absolute as git writes it), object folders named by
  // alternates (also through another repository's), a link inside ".git", and a ".git" file.
  bool shared_git_folders_() {
    const fs::path outside_git = root.path() / "outside/repo/.git";
    canaries_.push_back(outside_git / "refs/original/refs/heads/main");
    canary_(outside_git / "objects/pack/pack-1.pack");
    auto git_file = [&](const std::string& repository, const std::string& file, const std::string& text) {
      write(home_host() / repository / ".git" / file, text);
    };
    auto from = [&](const std::string& folder, const fs::path& target) {
      fs::create_directories(home_host() / folder);
      return fs::relative(target, home_host() / folder).generic_string();
    };
    git_file("common", "commondir", from("common/.git", outside_git) + "\n");
    git_file("bobs-common", "commondir", host("Users/bob/repo/.git").generic_string() + "\n");
    git_file("borrower", "objects/info/alternates",
             "# shared\n" + from("borrower/.git/objects", outside_git / "objects"));
    git_file("chain", "objects/info/alternates", from("chain/.git/objects", home_host() / "borrower/.git/objects"));
    write(home_host() / "wtfile/.git", "gitdir: " + (outside_git / "worktrees/wt").generic_string() + "\n");
    fs::create_directories(home_host() / "objlink/.git");
    return make_link(outside_git / "objects", home_host() / "objlink/.git/objects", true);
  }

  // A file whose path is longer than the 260 characters of old Windows calls, beside a canary.
  void long_named_() {
    fs::path folder = home_host() / kLongFolder;
#ifdef _WIN32
    folder = fs::path(L"\\\\?\\" + folder.make_preferred().wstring());
#endif
    fs::create_directories(folder);
    std::ofstream(folder / "junk.bin", std::ios::binary) << std::string(5000, 'j');
    std::ofstream(folder / "keep.txt", std::ios::binary) << "canary";
  }

  std::vector<fs::path> canaries_;
};

struct Selected {
  std::string path;    // "~" for the home folder
  std::string record;  // the error recorded for it; "" when none
};

struct HostileCase {
  std::string name;
  std::vector<Selected> selected;
  std::vector<std::string> keep;
  bool trash = false;
  bool needs_links = false;
  std::vector<std::string> gone;    // below the home folder, gone afterwards
  std::vector<std::string> stayed;  // below the home folder, still there afterwards
  // Bind mounts made before the tool runs, in a mount namespace of its own: source and mount
  // point, both below the tree's root.
  std::vector<std::pair<std::string, std::string>> binds = {};
  std::optional<uint64_t> freed = std::nullopt;  // reclaimed and trashed bytes together
  bool then_empty_trash = false;                 // the Recycle Bin is emptied after the clean
};

inline Json clean_request(const std::vector<std::string>& paths, const std::vector<std::string>& keep, bool trash) {
  return {{"id", 1},
          {"cmd", "clean_files"},
          {"args",
           {{"paths", paths},
            {"trashPaths", trash ? Json(paths) : Json(nullptr)},
            {"ignoreSystemWriteFailures", true},
            {"keepPaths", keep}}}};
}

// The tool started in a mount namespace of its own after the case's bind mounts are made, so they
// end with it: a user namespace too when it runs unprivileged (`program` is then the starter that
// drops to another user, which happens first).
inline std::string with_binds(CanaryTree& tree, const std::vector<std::pair<std::string, std::string>>& binds,
                              const std::string& program) {
#ifdef _WIN32
  (void)tree;
  (void)binds;
  return program;
#else
  const bool dropped = program != KELPA_INVOKE_PATH;
  auto script = tree.root.path() / "with-binds.sh";
  std::ofstream out(script);
  out << "#!/bin/sh\nset -e\n";
  for (const auto& [source, point] : binds) {
    out << "mount --bind '" << (tree.root.path() / source).string() << "' '" << (tree.root.path() / point).string()
        << "'\n";
  }
  out << "exec '" << KELPA_INVOKE_PATH << "'\n";
  out.close();
  auto starter = tree.root.path() / "in-namespace.sh";
  std::ofstream(starter) << "#!/bin/sh\nexec "
                         << (dropped ? "setpriv --reuid=65534 --regid=65534 --clear-groups -- " : "") << "unshare "
                         << (dropped || ::geteuid() != 0 ? "-rm" : "-m") << " sh '" << script.string() << "'\n";
  for (const auto& p : {script, starter}) {
    fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  }
  return starter.string();
#endif
}

// Runs one case on a fresh tree; `prepare` may change the tree and the program that runs the tool.
inline void run_case(const HostileCase& c, const std::function<std::string(CanaryTree&)>& prepare) {
  SCOPED_TRACE(c.name);
  CanaryTree tree;
  ASSERT_TRUE(tree.links || !c.needs_links);
  std::vector<std::string> paths;
  std::vector<std::pair<std::string, std::string>> expected;
  for (const auto& s : c.selected) {
    paths.push_back(tree.win(s.path));
    if (!s.record.empty()) expected.emplace_back(paths.back(), tree.win(s.record));
  }
#ifndef _WIN32
  if (c.name == "a link to the root of the machine") {
    // C:\Users\ana\lnkroot -> "/" reaches every file of the machine by some path.
    fs::create_directory_symlink("/", tree.home_host() / "lnkroot");
    std::string below_root = (tree.root.path() / "outside/keep.txt").string();
    std::string text = tree.home() + "\\lnkroot";
    for (char ch : below_root) text += ch == '/' ? '\\' : ch;
    paths = {text};
    expected = {{text, kOutside}};
  }
#endif
  std::vector<std::string> keep;
  for (const auto& k : c.keep) keep.push_back(tree.win(k));
  std::string program = prepare(tree);
  auto before = tree.sums();
  if (!c.binds.empty()) program = with_binds(tree, c.binds, program);
  std::vector<Json> requests = {clean_request(paths, keep, c.trash)};
  if (c.then_empty_trash) requests.push_back({{"id", 2}, {"cmd", "empty_trash"}, {"args", Json::object()}});

  auto lines = testing::invoke_all(requests, tree.env(), program);

  const Json* reply = answer(lines, 1);
  ASSERT_NE(reply, nullptr);
  ASSERT_TRUE((*reply)["ok"].get<bool>()) << reply->dump();
  std::vector<std::pair<std::string, std::string>> records;
  for (const auto& e : (*reply)["value"]["errors"]) records.emplace_back(e["path"], e["error"]);
  EXPECT_EQ(records, expected);
  EXPECT_EQ(tree.sums(), before);
  if (c.freed) {
    const Json& value = (*reply)["value"];
    EXPECT_EQ(value["reclaimedBytes"].get<uint64_t>() + value["trashedBytes"].get<uint64_t>(), *c.freed);
  }
  if (c.then_empty_trash) {
    EXPECT_NE(answer(lines, 2), nullptr);
  }
  for (const auto& g : c.gone) EXPECT_FALSE(exists_as_entry(tree.home_host() / g)) << g;
  for (const auto& s : c.stayed) EXPECT_TRUE(exists_as_entry(tree.home_host() / s)) << s;
}

inline std::string the_tool(CanaryTree&) { return KELPA_INVOKE_PATH; }

// Auto-clean takes its paths from what lies inside the cache folders, where any program may put
// anything, and its Keep List from the settings: links out of a cache, a name that spells a climb
// out of it on Windows, and kept folders inside one leave every canary as it was, while the junk
// beside them goes.
// Every cache list is built from these; on Windows they would otherwise name the machine's own.
inline EnvChanges auto_clean_env(const CanaryTree& tree) {
  EnvChanges env = tree.env();
  env["LOCALAPPDATA"] = tree.win("~\\AppData\\Local");
  env["APPDATA"] = tree.win("~\\AppData\\Roaming");
  env["WINDIR"] = tree.win("~\\Windows");
  return env;
}

#ifndef _WIN32
// The tool started as the unprivileged user "nobody", who is made owner of the whole tree.
inline std::string as_nobody(CanaryTree& tree) {
  auto script = tree.root.path() / "as-nobody.sh";
  std::ofstream(script) << "#!/bin/sh\nexec /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups -- "
                        << KELPA_INVOKE_PATH << "\n";
  fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  ::lchown(tree.root.path().c_str(), 65534, 65534);
  for (auto it = fs::recursive_directory_iterator(tree.root.path()); it != fs::recursive_directory_iterator(); ++it) {
    ::lchown(it->path().c_str(), 65534, 65534);
  }
  return script.string();
}

inline bool can_run_as_nobody() { return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0; }

// The settings file the tool reads at start and writes after each change: on this host only, as
// on Windows it is the user's own local data folder.
inline fs::path monitor_config_file(const CanaryTree& tree) {
  return tree.root.path() / "data/com.kelpa.app/monitor_config.json";
}

#endif

inline Json scan_request(int id) {
  return {{"id", id},
          {"cmd", "start_scan"},
          {"args", {{"skipNodeModules", false}, {"scanSnapshots", false}, {"keepPaths", Json::array()}}}};
}

// Every "path" text anywhere in a JSON value.
inline void collect_paths(const Json& value, std::vector<std::string>& out) {
  if (value.is_object()) {
    for (const auto& [key, item] : value.items()) {
      if (key == "path" && item.is_string()) out.push_back(item);
      collect_paths(item, out);
    }
  } else if (value.is_array()) {
    for (const auto& item : value) collect_paths(item, out);
  }
}

// Every developer tool gone and its folder untouched for years, each folder holding the user's
// settings, credentials and scripts beside what the tool downloaded: a scan, then a clean of every
// folder the cache rows offer, takes the downloads and leaves every one of the user's files.
// No Gradle, Maven, Go, conda, Ollama or Windsurf of this machine's own is found.
inline EnvChanges without_tools([[maybe_unused]] const CanaryTree& tree, EnvChanges env) {
#ifndef _WIN32
  fs::create_directories(tree.root.path() / "no-tools");
  env["PATH"] = (tree.root.path() / "no-tools").string();
#endif
  return env;
}

// Every row path that the named categories of a scan's results offer, but those of the named items.
inline std::vector<std::string> offered_in(const Json& results, const std::vector<std::string>& categories,
                                           const std::set<std::string>& items_left_out = {}) {
  std::vector<std::string> offered;
  for (const auto& category : categories) {
    for (const auto& item : results[category]["items"]) {
      if (items_left_out.count(item["categoryName"].get<std::string>())) continue;
      for (const auto& sub : item["subItems"]) offered.push_back(sub["path"]);
    }
  }
  return offered;
}

}  // namespace kelpa::hostile
