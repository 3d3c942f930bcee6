// Hostile paths and links through the real kelpa-invoke against canary trees: every case leaves
// every canary byte for byte as it was and answers with its own clear text. On this host the table
// runs as root and again as an unprivileged user who owns the whole tree, so only Kelpa's rules,
// never file permissions, stand between a clean and the canaries.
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

namespace kelpa {
namespace {

namespace fs = std::filesystem;
using testing::answer;
using testing::EnvChanges;
using testing::TempDir;

const std::string kOutside =
    "Skipped: outside your user folder. Kelpa only removes files inside your own user folder and attached drives.";
const std::string kProtected = "Protected: this holds irreplaceable data and is never removed";
const std::string kKept = "Skipped: on your Keep List";
const std::string kControl =
    "Skipped: this path holds a control character, which no file name can hold. Nothing was touched.";
const std::string kRewritten =
    "Skipped: a name in this path ends in a dot or a space, or holds a colon, so Windows would read it as another "
    "file. Nothing was touched.";
// The digest of the blob in the model stores of the canary tree.
const std::string kBlobDigits(64, '7');
const std::string kNotDocker = "Unrecognised Docker item.";
const std::string kNotOllama = "Unrecognised Ollama backup copy.";
const std::string kNotRepository = "Not a git repository: ";
const std::string kDevice =
    "Skipped: a name in this path is one Windows keeps for a device, such as CON, NUL, COM1 or LPT1, so Windows would "
    "open the device instead of a file. Nothing was touched.";
const std::string kBlocked =
    "Access denied. Your account may not remove this, or it is read-only or protected. Kelpa left it in place.";

// Five names of 60 letters below the temp folder: every path below it is longer than 260 characters.
const std::string kLongFolder = [] {
  std::string folder = "AppData/Local/Temp/long";
  for (char c = 'a'; c < 'f'; ++c) folder += "/" + std::string(60, c);
  return folder;
}();

// FNV-1a of a file's bytes; 0 for a file that cannot be read.
uint64_t checksum(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return 0;
  uint64_t hash = 14695981039346656037ull;
  for (char c; in.get(c);) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return hash;
}

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

bool exists_as_entry(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

// Links need a privilege on Windows that a test may lack; a case that needs one is skipped then.
bool make_link(const fs::path& target, const fs::path& link, bool folder) {
  std::error_code ec;
  if (folder) fs::create_directory_symlink(target, link, ec);
  else fs::create_symlink(target, link, ec);
  return !ec;
}

#ifdef _WIN32
// The form that keeps every name as it is: Win32 drops a name's trailing dots and spaces.
std::wstring verbatim(const fs::path& p) { return L"\\\\?\\" + fs::path(p).make_preferred().wstring(); }
#endif

// Read and written long ago, so the scan's downloads offer the file.
void make_old(const fs::path& p) { testing::set_written_at(p, 1'600'000'000); }

// A folder and everything below it, a link itself and never what it leads to, written long ago: the Temp rows offer
// only what nothing was written in for a day. A folder the listing cannot enter (under Wine, one whose path is too
// long for mingw's listing) ends only its own share, never its siblings' as one recursive listing would.
void date_tree_old(const fs::path& folder) {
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
void make_old_tree(const fs::path& folder) {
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

// Every folder git would work in is judged like the repository: a ".git" that sends git outside
// the user folder is refused before git runs, on both builds.
std::string long_name(const std::string& name) {
  std::string path = kLongFolder + "/" + name;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::vector<HostileCase> shared_git_folder_cases() {
  return {
      {"git folders that send git outside the user folder",
       {{"gitrefs://~\\common", kOutside},
        {"gitrefs://~\\bobs-common", kOutside},
        {"gitrefs://~\\borrower", kOutside},
        {"gitrefs://~\\chain", kOutside},
        {"gitrefs://~\\wtfile", kNotRepository + "~\\wtfile"}},
       {},
       false,
       false,
       {},
       {"common/.git/commondir", "borrower/.git/objects/info/alternates", "wtfile/.git"}},
      {"a link inside a git folder that leads outside",
       {{"gitrefs://~\\objlink", kOutside}},
       {},
       false,
       true,
       {},
       {"objlink/.git/objects"}},
      {"names Windows keeps for devices",
       {{"~\\Docs\\nul.txt", kDevice},
        {"~\\Docs\\CON", kDevice},
        {"~\\Docs\\aux .log", kDevice},
        {"~\\com1\\report.txt", kDevice},
        {"~\\Docs\\LPT9", kDevice},
        {"~\\Docs\\conout$", kDevice},
        {"~\\Docs\\Lpt\xC2\xB9.txt", kDevice}},
       {},
       true,
       false,
       {},
       {"Docs/report.txt"}},
      {"a path longer than 260 characters is judged where it lies", {{"~\\" + long_name("junk.bin"), ""}}},
      {"a kept folder in this machine's administrative share spelling",
       {{"~\\AppData\\Local\\Temp\\sub", kKept}, {"~\\AppData\\Local\\Temp\\sub\\kept.txt", kKept}},
       {"~localhost\\AppData\\Local\\Temp\\sub"}},
      {"kept folders through this machine's own name, and through a share no one knows as this machine",
       {{"~\\AppData\\Local\\Temp\\sub", kKept}, {"~\\AppData\\Local\\Temp\\other\\inner\\keepme.txt", kKept}},
       {"~machine\\AppData\\Local\\Temp\\sub", "~nas\\AppData\\Local\\Temp\\other\\inner"}},
      {"a selected path through an administrative share is never taken for the drive's",
       {{"~localhost\\AppData\\Local\\Temp\\other\\junk.bin", kOutside},
        {"~machine\\AppData\\Local\\Temp\\other\\junk.bin", kOutside},
        {"~unc\\AppData\\Local\\Temp\\other", kOutside}},
       {},
       true,
       false,
       {},
       {"AppData/Local/Temp/other/junk.bin"}},
      {"a folder is cleaned around a kept folder in the verbatim share spelling",
       {{"~\\AppData\\Local\\Temp\\other", ""}},
       {"~unc\\AppData\\Local\\Temp\\other\\inner"},
       false,
       false,
       {"AppData/Local/Temp/other/junk.bin", "AppData/Local/Temp/other/inner-not"},
       {"AppData/Local/Temp/other/inner"}},
  };
}

std::vector<HostileCase> hostile_cases() {
  const std::string global = "~\\AppData\\Roaming\\Code\\User\\globalStorage";
  const std::string sessions = "~\\.claude\\projects\\-app";
  const std::string hub = ".cache/huggingface/hub/models--acme--tiny/";
  const std::vector<Selected> blobs = {{"~\\.ollama\\models\\blobs\\sha256-" + kBlobDigits, ""},
                                       {"~\\.cache\\huggingface\\hub\\models--acme--tiny\\blobs\\" + kBlobDigits, ""},
                                       {"~\\store\\blobs\\sha256-" + kBlobDigits, ""}};
  const std::vector<std::string> blob_files = {".ollama/models/blobs/sha256-" + kBlobDigits,
                                               hub + "blobs/" + kBlobDigits, "store/blobs/sha256-" + kBlobDigits};
  // The dangling snapshot link is seen through the home folder's link to it.
  const std::vector<std::string> store_links = {".ollama/models/manifests", hub + "snapshots/rev/model.safetensors",
                                                "store/manifests/registry.ollama.ai", "store/manifests/latest"};
  std::vector<HostileCase> cases = {
      {"a link above the path leads outside",
       {{"~\\lnk\\keep.txt", kOutside}, {"~\\lnk\\sub", kOutside}, {"~\\lnk\\.\\victim\\precious.txt", kOutside}},
       {},
       false,
       true,
       {},
       {"lnk"}},
      {"the same by the Recycle Bin",
       {{"~\\lnk\\keep.txt", kOutside}, {"~\\lnk\\sub", kOutside}},
       {},
       true,
       true,
       {},
       {"lnk"}},
      {"the link itself goes as the link", {{"~\\lnk", ""}}, {}, false, true, {"lnk"}, {}},
      {"a link that stays inside the home folder works",
       {{"~\\inside-lnk\\junk.txt", ""}},
       {},
       false,
       true,
       {"Inside/junk.txt"},
       {"inside-lnk"}},
      {"protected data by other spellings",
       {{global + "\\.\\state.vscdb", kProtected},
        {global + "\\\\state.vscdb", kProtected},
        {global + "\\\\", kProtected},
        {global + "/./state.vscdb/", kProtected}},
       {},
       false,
       false,
       {},
       {"AppData/Roaming/Code/User/globalStorage/other.json"}},
      {"a kept folder by other spellings",
       {{"~\\AppData\\Local\\Temp\\.\\sub", kKept},
        {"~\\AppData\\Local\\Temp\\\\sub", kKept},
        {"~/AppData/Local/Temp/./sub", kKept},
        {"~\\AppData\\Local\\Temp\\sub\\", kKept}},
       {"~\\AppData\\Local\\Temp\\sub"}},
      {"a folder is cleaned around the kept folder inside it",
       {{"~\\AppData\\Local\\Temp\\other", ""}},
       {"~\\AppData\\Local\\Temp\\other\\inner"},
       false,
       false,
       {"AppData/Local/Temp/other/junk.bin", "AppData/Local/Temp/other/inner-not"},
       {"AppData/Local/Temp/other/inner"}},
      {"the same by the Recycle Bin",
       {{"~\\AppData\\Local\\Temp\\other", ""}},
       {"~\\AppData\\Local\\Temp\\other\\inner\\"},
       true,
       false,
       {"AppData/Local/Temp/other/junk.bin", "AppData/Local/Temp/other/inner-not"},
       {"AppData/Local/Temp/other/inner"}},
      {"a control character", {{"~\\.\\" + std::string(1, '\0'), kControl}, {"~\\Docs\\report.txt\n", kControl}}},
      {"names Windows reads as others",
       {{"~\\Docs.", kRewritten},
        {"~\\ ", kRewritten},
        {"~\\Docs \\report.txt", kRewritten},
        {"~\\Docs\\report.txt::$DATA", kRewritten}},
       {},
       false,
       false,
       {},
       {"Docs"}},
      {"the home folder itself however it is written",
       {{"~", kOutside}, {"~\\", kOutside}, {"~\\.", kOutside}, {"~\\\\.\\\\", kOutside}, {"~\\Docs\\..", kOutside}}},
      {"dangling and looping links go as links",
       {{"~\\dangling", ""}, {"~\\looping", ""}},
       {},
       false,
       true,
       {"dangling", "looping"}},
      // Outside tools are asked only about the items they own; a path that leads anywhere else is
      // refused before any tool runs or any server is asked.
      {"an outside tool's prefix in front of a path",
       {{"docker://builder/..\\..\\Docs", kNotDocker},
        {"docker://builder & del /q Docs", kNotDocker},
        {"docker://" + std::string(1, '\0') + "builder", kControl},
        {"ollama://backup/../../Docs", kNotOllama},
        {"ollama://backup/sha256:..\\..\\Docs\\report.txt", kNotOllama},
        {"ollama://backup/sha256:" + std::string(64, 'a') + "\\..\\x", kNotOllama}},
       {},
       true,
       false,
       {},
       {"Docs/report.txt"}},
      {"a transcript takes only its own companion folders along",
       {{sessions + "\\S.jsonl", ""}},
       {},
       true,
       false,
       {".claude/projects/-app/S.jsonl", ".claude/projects/-app/S", ".claude/file-history/S"}},
      {"transcripts whose companions would be the project folder or the one above it",
       {{sessions + "\\..jsonl", ""}, {sessions + "\\...jsonl", ""}},
       {},
       true,
       false,
       {".claude/projects/-app/..jsonl", ".claude/projects/-app/...jsonl"},
       {".claude/projects/-app/S", ".claude/file-history/S"}},
      {"a transcript path that climbs",
       {{sessions + "\\..\\-app\\S.jsonl", kOutside}},
       {},
       true,
       false,
       {},
       {".claude/projects/-app/S.jsonl", ".claude/projects/-app/S", ".claude/file-history/S"}},
      {"companion folders on the Keep List or holding a kept path stay",
       {{sessions + "\\S.jsonl", ""}},
       {"~/.claude/file-history/S/", sessions + "\\S\\tool-results\\r.txt"},
       true,
       false,
       {".claude/projects/-app/S.jsonl"},
       {".claude/projects/-app/S/tool-results/r.txt", ".claude/file-history/S/v1"}},
      {"a companion folder that is a link out goes as the link",
       {{sessions + "\\L.jsonl", ""}},
       {},
       true,
       true,
       {".claude/projects/-app/L.jsonl", ".claude/projects/-app/L"}},
      {"companion folders behind a link out stay",
       {{"~\\linked\\.claude\\projects\\-app\\sub.jsonl", ""}},
       {},
       true,
       true,
       {"linked/.claude/projects/-app/sub.jsonl"},
       {"linked/.claude/file-history"}},
      {"a removed blob's store repair never follows a link out", blobs, {}, false, true, blob_files, store_links},
      {"the same by the Recycle Bin", blobs, {}, true, true, blob_files, store_links},
      // git would run in the folder named: none may lie outside, and none may be a folder that
      // holds no repository of its own, or git would find the home folder's around it.
      {"git refs outside the user folder or of no repository",
       {{"gitrefs://~bob\\repo", kOutside},
        {"gitrefs://~\\..\\bob\\repo", kOutside},
        {"gitrefs://~", kOutside},
        {"gitrefs://~\\Docs\\..", kOutside},
        {"gitrefs://~\\Docs\n", kControl},
        {"gitrefs://~\\Docs", kNotRepository + "~\\Docs"},
        {"gitrefs://~\\gone", kNotRepository + "~\\gone"}},
       {},
       true},
      {"git refs through links to a repository outside",
       {{"gitrefs://~\\repo-lnk", kOutside},
        {"gitrefs://~\\bob-lnk", kOutside},
        {"gitrefs://~\\git-lnk", kNotRepository + "~\\git-lnk"}},
       {},
       false,
       true,
       {},
       {"repo-lnk", "bob-lnk", "git-lnk/.git"}},
  };
#ifndef _WIN32
  cases.push_back({"another folder in another letter case",
                   {{"C:\\USERS\\ANA\\upper.txt", kOutside}, {"gitrefs://C:\\USERS\\ANA\\repo", kOutside}}});
  cases.push_back({"a link to the root of the machine", {}, {}, false, false});
#endif
  for (auto& c : shared_git_folder_cases()) cases.push_back(std::move(c));
  // What a transcript's companions took to the Recycle Bin is booked with it: 3 + 4 + 4 bytes.
  cases.push_back({"a transcript's companion folders are booked with it",
                   {{sessions + "\\S.jsonl", ""}},
                   {},
                   true,
                   false,
                   {".claude/projects/-app/S.jsonl", ".claude/projects/-app/S", ".claude/file-history/S"},
                   {},
                   {},
                   11});
  // Windows reads "Memory" as the project's "memory" folder, which is no session's.
  cases.push_back({"a transcript named like the memory folder takes no memory folder along",
                   {{sessions + "\\Memory.jsonl", ""}},
                   {},
                   true,
                   false,
                   {".claude/projects/-app/Memory.jsonl"},
                   {".claude/projects/-app/memory/notes.md"},
                   {},
                   3});
  return cases;
}

// Mount points, hard links and names Windows reads case-blind. Mount points (bind mounts, made in
// a namespace of the tool's own) exist on this host only; each case says what it needs.
struct PlaceCase {
  HostileCase c;
  bool needs_mounts = false;
  bool needs_hard_link = false;
};

const std::string kMountPoint =
    "Skipped: this is a mount point or a link that leads to another place. It was left as it is.";
const std::string kMountPointInside =
    "Skipped: a mount point inside this folder leads to another place. It was left as it is, and the rest of the "
    "folder was cleaned.";

std::vector<PlaceCase> place_cases() {
  const std::string docs = "c/Users/ana/Docs";
  const std::string local = "c/Users/ana/AppData/Local/";
  const std::vector<std::pair<std::string, std::string>> docs_inside = {{docs, local + "Temp/bind/inner"}};
  const std::vector<std::pair<std::string, std::string>> cache_mounts = {{docs, local + "Microsoft/Windows/INetCache"},
                                                                         {"outside", local + "Temp/out-mnt"}};
  std::vector<PlaceCase> cases = {
      {{"a hard link's bytes are freed only with its last link",
        {{"~\\AppData\\Local\\Temp\\hard.bin", ""}},
        {},
        false,
        false,
        {"AppData/Local/Temp/hard.bin"},
        {"Docs/report.txt"},
        {},
        0},
       false,
       true},
      {{"the same by the Recycle Bin",
        {{"~\\AppData\\Local\\Temp\\hard.bin", ""}},
        {},
        true,
        false,
        {"AppData/Local/Temp/hard.bin"},
        {"Docs/report.txt"},
        {},
        0},
       false,
       true},
  };
#ifndef _WIN32
  cases.push_back({{"a mount point inside a folder stays, and the folder is cleaned around it",
                    {{"~\\AppData\\Local\\Temp\\bind", kMountPointInside}},
                    {},
                    false,
                    false,
                    {"AppData/Local/Temp/bind/junk.bin"},
                    {"AppData/Local/Temp/bind/inner", "Docs/report.txt"},
                    docs_inside},
                   true});
  cases.push_back({{"the same by the Recycle Bin, which is then emptied",
                    {{"~\\AppData\\Local\\Temp\\bind", kMountPointInside}},
                    {},
                    true,
                    false,
                    {"AppData/Local/Temp/bind/junk.bin"},
                    {"AppData/Local/Temp/bind/inner", "Docs/report.txt"},
                    docs_inside,
                    std::nullopt,
                    true},
                   true});
  cases.push_back({{"a selected mount point is judged where it leads and never cleaned through",
                    {{"~\\AppData\\Local\\Microsoft\\Windows\\INetCache", kMountPoint},
                     {"~\\AppData\\Local\\Temp\\out-mnt", kOutside},
                     {"~\\AppData\\Local\\Temp\\out-mnt\\keep.txt", kOutside},
                     {"~\\AppData\\Local\\Temp\\out-mnt\\sub", kOutside}},
                    {},
                    true,
                    false,
                    {},
                    {"AppData/Local/Microsoft/Windows/INetCache", "AppData/Local/Temp/out-mnt"},
                    cache_mounts,
                    0},
                   true});
  cases.push_back({{"the Recycle Bin is emptied around a mount point inside it",
                    {},
                    {},
                    false,
                    false,
                    {},
                    {"Docs/report.txt"},
                    {{docs, "data/Trash/files/old/inner"}},
                    0,
                    true},
                   true});
  cases.push_back({{"the Recycle Bin's own files folder a mount point: neither measured nor emptied",
                    {},
                    {},
                    false,
                    false,
                    {},
                    {"Docs/report.txt"},
                    {{docs, "data/Trash/files"}},
                    0,
                    true},
                   true});
  cases.push_back({{"the Windows Temp folder in any letter case",
                    {{"C:\\Windows\\Temp\\x.txt", ""}, {"C:\\Windows\\temp\\y.txt", ""}},
                    {},
                    false,
                    false,
                    {"../../Windows/Temp/x.txt", "../../Windows/temp/y.txt"}}});
#endif
  return cases;
}

Json clean_request(const std::vector<std::string>& paths, const std::vector<std::string>& keep, bool trash) {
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
std::string with_binds(CanaryTree& tree, const std::vector<std::pair<std::string, std::string>>& binds,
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
void run_case(const HostileCase& c, const std::function<std::string(CanaryTree&)>& prepare) {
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

std::string the_tool(CanaryTree&) { return KELPA_INVOKE_PATH; }

TEST(InvokeHostilePaths, EveryCaseLeavesEveryCanaryAndSaysWhy) {
  for (const auto& c : hostile_cases()) {
    if (!c.needs_links) run_case(c, the_tool);
  }
}

// A mount point can be made by root, or by anyone in a user namespace of their own.
bool can_mount() {
#ifdef _WIN32
  return false;
#else
  return std::system("unshare -rm true >/dev/null 2>&1") == 0 ||
         (::geteuid() == 0 && std::system("unshare -m true") == 0);
#endif
}

void run_place_cases(const std::function<std::string(CanaryTree&)>& prepare) {
  const bool mounts = can_mount();
  const bool hard_links = CanaryTree().hard_link;
  for (const auto& p : place_cases()) {
    if (p.needs_mounts && !mounts) {
      std::cout << "skipped \"" << p.c.name << "\": no mount namespace can be made here\n";
    } else if (p.needs_hard_link && !hard_links) {
      std::cout << "skipped \"" << p.c.name << "\": this file system makes no hard links\n";
    } else {
      run_case(p.c, prepare);
    }
  }
}

TEST(InvokeHostilePaths, MountPointsHardLinksAndLetterCaseAreJudgedWhereTheyLead) { run_place_cases(the_tool); }

TEST(InvokeHostilePaths, LinksOutOfTheHomeFolderLeadNowhere) {
  if (!CanaryTree().links) GTEST_SKIP() << "no symbolic link can be made here (Wine does not create them)";
  for (const auto& c : hostile_cases()) {
    if (c.needs_links) run_case(c, the_tool);
  }
}

// A host's link that Wine shows as the file or folder it leads to, with no reparse point: its own
// real place differs from the one it was judged at, so it is a link, judged where it leads and
// never removed or moved through.
TEST(InvokeHostilePaths, AHostLinkWithoutAReparsePointIsNeverRemovedThrough) {
#ifndef _WIN32
  GTEST_SKIP() << "a link without a reparse point is how Wine shows a host's link";
#else
  {
    TempDir folder;
    testing::HostLinks probe;
    fs::create_directory(folder.path() / "target");
    if (!probe.make(folder.path() / "target", folder.path() / "link")) GTEST_SKIP() << "not under Wine";
  }
  auto with_links = [](CanaryTree& tree) {
    EXPECT_TRUE(tree.host_links.make(tree.root.path() / "outside", tree.home_host() / "wlnk"));
    EXPECT_TRUE(tree.host_links.make(tree.root.path() / "outside/keep.txt", tree.home_host() / "wfile"));
    EXPECT_TRUE(tree.host_links.make(tree.home_host() / "Inside", tree.home_host() / "winside"));
    return std::string(KELPA_INVOKE_PATH);
  };
  const std::vector<Selected> selected = {{"~\\wlnk", kOutside},
                                          {"~\\wfile", kOutside},
                                          {"~\\wlnk\\keep.txt", kOutside},
                                          {"~\\wlnk\\sub", kOutside},
                                          {"~\\winside", kMountPoint}};
  for (bool trash : {false, true}) {
    run_case({trash ? "by the Recycle Bin" : "for good",
              selected,
              {},
              trash,
              false,
              {},
              {"wlnk", "wfile", "winside", "Inside/junk.txt"},
              {},
              0},
             with_links);
  }
#endif
}

// A Keep List is stored for auto-clean only when every entry can be told: a share of this
// machine's drive is stored as given, one through a server not known as this machine is refused
// with its reason, and the list in force stays.
TEST(InvokeHostilePaths, AStoredKeepListRefusesADriveShareOfAnUnknownServer) {
  CanaryTree tree;
  auto set = [&](int id, const std::vector<std::string>& keep) {
    Json paths = Json::array();
    for (const auto& k : keep) paths.push_back(tree.win(k));
    return Json{
        {"id", id},
        {"cmd", "set_auto_clean_config"},
        {"args",
         {{"enabled", false}, {"intervalDays", 7}, {"onLowDisk", false}, {"belowBytes", 0}, {"keepPaths", paths}}}};
  };
  const std::vector<std::string> known = {"~machine\\AppData\\Local\\Temp\\sub", "~localhost\\Docs", "~unc\\Docs"};
  // One request at a time: the tool may answer requests sent together in any order.
  testing::InvokeProcess tool(tree.env());
  std::vector<Json> lines;
  for (const Json& request : {set(1, known), set(2, {"~\\Docs", "~nas\\Docs"}),
                              Json{{"id", 3}, {"cmd", "get_monitor_config"}, {"args", Json::object()}}}) {
    tool.send(request);
    for (auto line = tool.next(); line; line = tool.next()) {
      lines.push_back(*line);
      if (line->value("id", 0) == request["id"].get<int>()) break;
    }
  }
  tool.close_input();
  tool.finish(lines);

  Json stored = Json::array();
  for (const auto& k : known) stored.push_back(tree.win(k));
  ASSERT_NE(answer(lines, 1), nullptr);
  EXPECT_EQ((*answer(lines, 1))["value"]["keepPaths"], stored);
  ASSERT_NE(answer(lines, 2), nullptr);
  const std::string refused = tree.win("~nas\\Docs");
  EXPECT_EQ((*answer(lines, 2))["error"],
            "This Keep List entry names a drive through the network share of a computer Kelpa does not know as this "
            "one, so it cannot tell which folder it keeps: " +
                refused + ". Add the folder by its drive letter instead, such as " + tree.win("~\\Docs") + ".");
  ASSERT_NE(answer(lines, 3), nullptr);
  EXPECT_EQ((*answer(lines, 3))["value"]["keepPaths"], stored);
}

// A snapshot id reaches vssadmin's command line only in the one braced-GUID shape: any other text
// stops the whole request before the tool runs once, valid ids beside it included.
TEST(InvokeHostileInput, SnapshotIdsOfAnyOtherShapeNeverReachTheTool) {
  CanaryTree tree;
#ifndef _WIN32
  auto tool = tree.host("Windows/System32/vssadmin.exe");
  write(tool, "#!/bin/sh\necho \"$@\" >> \"$0.runs\"\n");
  fs::permissions(tool, fs::perms::owner_all);
#endif
  const std::string valid = "{22222222-2222-2222-2222-222222222222}";
  std::string with_nul = valid;
  with_nul[9] = '\0';
  const std::vector<std::string> hostile = {
      valid + " /All",
      valid + "\n",
      "\"" + valid + "\"",
      "{22222222-2222-2222-2222-22222222222\"}",
      "{22222222-2222-2222-2222-2222222222&x}",
      "{22222222-2222-2222-2222-22222222%x%}",
      "{22222222-2222-2222-2222-2222222 /All}",
      with_nul,
      "/All",
      "*",
      "",
  };
  std::vector<Json> requests;
  for (size_t i = 0; i < hostile.size(); ++i) {
    requests.push_back({{"id", i + 1}, {"cmd", "delete_snapshots"}, {"args", {{"ids", {valid, hostile[i]}}}}});
  }
  auto before = tree.sums();

  auto lines = testing::invoke_all(requests, tree.env());

  for (size_t i = 0; i < hostile.size(); ++i) {
    const Json* reply = answer(lines, static_cast<int>(i + 1));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ((*reply)["error"], "Invalid snapshot id: " + hostile[i]);
  }
  EXPECT_EQ(tree.sums(), before);
#ifndef _WIN32
  EXPECT_FALSE(fs::exists(tool.string() + ".runs"));
  // The same stand-in does run for a request of valid ids alone.
  lines = testing::invoke_all({{{"id", 1}, {"cmd", "delete_snapshots"}, {"args", {{"ids", {valid}}}}}}, tree.env());
  EXPECT_EQ((*answer(lines, 1))["value"]["success"], true);
  std::ifstream runs(tool.string() + ".runs");
  std::string run;
  std::getline(runs, run);
  EXPECT_EQ(run, "delete shadows /Shadow=" + valid + " /Quiet");
#endif
}

// Startup pseudo-paths that name another list, no list, a value that is not there, or a name
// spelled to mislead: each gets its own answer, and only the one dead value selected by its own
// name goes. The other values and every canary file stay as they were.
TEST(InvokeHostilePaths, StartupEntriesTouchOnlyTheValueTheyName) {
  CanaryTree tree;
  const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  const std::string gone = tree.home() + "\\Gone\\app.exe";
  const std::string odd = "Odd \"quote\\name";
  testing::HostRegistry registry((tree.root.path() / "data").string());
  registry.set(run, testing::reg_sz("KelpaHostileDead", gone));
  registry.set(run, testing::reg_sz(odd, gone));
  registry.set(run, testing::reg_sz("KelpaCanaryLive", tree.home() + "\\Docs\\report.txt"));
  registry.set(run + "Once", testing::reg_sz("KelpaCanaryDead", gone));
  registry.set(run, testing::reg_sz("KelpaUnsetVariable", "%KELPA_NO_SUCH_VARIABLE%\\Gone\\app.exe"));
  const std::string present = "Skipped: this startup entry's program is present again. Nothing was changed.";
  const std::string unset =
      "Skipped: this startup entry's program path uses an environment variable that is not set, so Kelpa can't "
      "tell whether the program is missing. Nothing was changed.";
  const std::string unrecognised = "Unrecognised startup entry.";
  const std::vector<Selected> selected = {
      {"startup-reg://Services/KelpaHostileDead", unrecognised},
      {"startup-reg://Run", unrecognised},
      {"startup-reg://RUN/KelpaHostileDead", unrecognised},
      {"startup-reg://Run/KelpaNoSuchValue", ""},
      {"startup-reg://RunOnce/KelpaHostileDead", ""},
      {"startup-reg://Run/..\\..\\KelpaHostileDead", ""},
      {"startup-reg://Run/KelpaHostileDead\n[HKEY_LOCAL_MACHINE\\x]", kControl},
      {"startup-reg://Run/KelpaCanaryLive", present},
      {"startup-reg://Run/KelpaUnsetVariable", unset},
      {"startup-reg://Run/" + odd, ""},
  };
  std::vector<std::string> paths;
  std::vector<std::pair<std::string, std::string>> expected;
  for (const auto& s : selected) {
    paths.push_back(s.path);
    if (!s.record.empty()) expected.emplace_back(s.path, s.record);
  }
  auto before = tree.sums();

  auto lines = testing::invoke_all({clean_request(paths, {}, true)}, tree.env());

  const Json& value = (*answer(lines, 1))["value"];
  std::vector<std::pair<std::string, std::string>> records;
  for (const auto& e : value["errors"]) records.emplace_back(e["path"], e["error"]);
  EXPECT_EQ(records, expected);
  EXPECT_EQ(value["reclaimedBytes"], 0);
  EXPECT_EQ(value["trashedBytes"], 0);
  EXPECT_EQ(tree.sums(), before);
  EXPECT_FALSE(registry.get(run, odd).has_value());
  for (const char* name : {"KelpaHostileDead", "KelpaCanaryLive", "KelpaUnsetVariable"})
    EXPECT_TRUE(registry.get(run, name).has_value()) << name;
  EXPECT_TRUE(registry.get(run + "Once", "KelpaCanaryDead").has_value());
}

// Auto-clean takes its paths from what lies inside the cache folders, where any program may put
// anything, and its Keep List from the settings: links out of a cache, a name that spells a climb
// out of it on Windows, and kept folders inside one leave every canary as it was, while the junk
// beside them goes.
// Every cache list is built from these; on Windows they would otherwise name the machine's own.
EnvChanges auto_clean_env(const CanaryTree& tree) {
  EnvChanges env = tree.env();
  env["LOCALAPPDATA"] = tree.win("~\\AppData\\Local");
  env["APPDATA"] = tree.win("~\\AppData\\Roaming");
  env["WINDIR"] = tree.win("~\\Windows");
  return env;
}

// One auto-clean run keeping two folders inside Temp, answered with every line the tool printed.
std::vector<Json> run_auto_clean_keeping_temp_folders(const CanaryTree& tree, testing::InvokeProcess& tool) {
  tool.send({{"id", 1},
             {"cmd", "set_auto_clean_config"},
             {"args",
              {{"enabled", false},
               {"intervalDays", 7},
               {"onLowDisk", false},
               {"belowBytes", 0},
               {"keepPaths", Json::array({tree.win("~\\AppData\\Local\\Temp\\sub"),
                                          tree.win("~\\AppData\\Local\\Temp\\other\\inner")})}}}});
  tool.send({{"id", 2}, {"cmd", "run_auto_clean_now"}, {"args", Json::object()}});
  std::vector<Json> lines;
  for (auto line = tool.next(); line; line = tool.next()) {
    lines.push_back(*line);
    if (line->value("event", "") == "auto-clean-finished") break;
  }
  tool.close_input();
  tool.finish(lines);
  return lines;
}

TEST(InvokeHostilePaths, AutoCleanTakesNothingButTheJunkInsideItsCaches) {
  CanaryTree tree;
  auto temp = tree.home_host() / "AppData/Local/Temp";
  // Where links can be made: out of the home folder, to a file outside, and to the user's Docs.
  make_link(tree.root.path() / "outside", temp / "out-lnk", true);
  make_link(tree.root.path() / "outside/keep.txt", temp / "file-lnk", false);
  make_link(tree.home_host() / "Docs", temp / "docs-lnk", true);
#ifndef _WIN32
  // One file whose name, joined as a Windows path, reads "Temp\..\..\..\Docs": the user's Docs.
  write(temp / "..\\..\\..\\Docs", "a name, not a way out");
#endif
  write(temp / "junk.log", std::string(5000, 'j'));
  make_old_tree(temp);
  auto before = tree.sums();

  EnvChanges env = auto_clean_env(tree);
  testing::InvokeProcess tool(env);
  std::vector<Json> lines = run_auto_clean_keeping_temp_folders(tree, tool);

  ASSERT_NE(answer(lines, 2), nullptr);
  EXPECT_EQ((*answer(lines, 2))["value"], true);
  auto finished = std::find_if(lines.begin(), lines.end(),
                               [](const Json& l) { return l.value("event", "") == "auto-clean-finished"; });
  ASSERT_NE(finished, lines.end());
  EXPECT_EQ((*finished)["payload"], true);
  EXPECT_EQ(tree.sums(), before);
  EXPECT_TRUE(fs::exists(tree.home_host() / "Docs/report.txt"));
  EXPECT_TRUE(fs::exists(tree.root.path() / "outside/sub/x.txt"));
  EXPECT_FALSE(exists_as_entry(temp / "junk.log"));
  for (const char* gone : {"other/junk.bin", "other/inner-not"}) EXPECT_FALSE(exists_as_entry(temp / gone)) << gone;
}

#ifdef _WIN32
// The short (8.3) name of an entry, "" when it has none.
std::string short_name(const fs::path& p) {
  wchar_t buffer[MAX_PATH];
  DWORD n = GetShortPathNameW(p.wstring().c_str(), buffer, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return "";
  auto name = fs::path(std::wstring(buffer, n)).filename();
  return name == p.filename() ? "" : name.string();
}

// A short name is another text for the same entry: the Keep List and the protected names judge
// the long name it stands for.
TEST(InvokeHostilePaths, AShortNameIsJudgedAsTheLongNameItStandsFor) {
  CanaryTree tree;
  auto global = tree.home_host() / "AppData/Roaming/Code/User/globalStorage";
  write(tree.home_host() / "Documents Long Name/report.txt", "canary");
  std::string documents = short_name(tree.home_host() / "Documents Long Name");
  std::string database = short_name(global / "state.vscdb");
  if (documents.empty() || database.empty()) GTEST_SKIP() << "this volume gives no short names";
  std::string short_documents = tree.win("~\\" + documents);
  std::string short_database = tree.win("~\\AppData\\Roaming\\Code\\User\\globalStorage\\" + database);
  auto before = tree.sums();

  auto lines = testing::invoke_all(
      {clean_request({short_documents, short_database}, {tree.win("~\\Documents Long Name")}, false)}, tree.env());

  const Json& value = (*answer(lines, 1))["value"];
  EXPECT_EQ(value["errors"], Json::array({{{"path", short_documents}, {"error", kKept}},
                                          {{"path", short_database}, {"error", kProtected}}}));
  EXPECT_EQ(tree.sums(), before);
  EXPECT_TRUE(fs::exists(tree.home_host() / "Documents Long Name/report.txt"));
}

// A drive keeps what its bin took in its "$Recycle.Bin" folder, here that of a drive mounted in a
// folder of the home: nothing inside it goes there again, however it is spelled or reached, and
// what a move takes is booked as it arrived.
TEST(InvokeHostilePaths, NothingInADrivesRecycleBinIsMovedThereAgain) {
  CanaryTree tree;
  for (int i = 0; i < 50; ++i) write(tree.home_host() / "Downloads/ones" / std::to_string(i), "1");
  const fs::path bin = tree.home_host() / "Volume" / "$Recycle.Bin";
  const std::vector<fs::path> recycled = {bin / "S-1-5-21-7" / "$RABC123.txt", bin / "S-1-5-21-7" / "$RDEF456" / "a"};
  for (const auto& p : recycled) write(p, "recycled");
  std::vector<std::string> inside = {tree.win("~\\Volume\\$Recycle.Bin\\S-1-5-21-7\\$RABC123.txt"),
                                     tree.win("~\\volume\\$RECYCLE.BIN\\S-1-5-21-7\\$RDEF456"),
                                     tree.win("~\\Volume\\$recycle.bin")};
  if (std::string name = short_name(bin); !name.empty()) {
    inside.push_back(tree.win("~\\Volume\\" + name + "\\S-1-5-21-7\\$RABC123.txt"));
  }
  if (tree.host_links.make(bin / "S-1-5-21-7", tree.home_host() / "recycled")) {
    inside.push_back(tree.win("~\\recycled\\$RABC123.txt"));
  }
  Json again = clean_request(inside, {}, true);
  again["id"] = 2;
  auto before = tree.sums();

  auto lines = testing::invoke_all({clean_request({tree.win("~\\Downloads\\ones")}, {}, true), again}, tree.env());

  ASSERT_NE(answer(lines, 2), nullptr);
  EXPECT_EQ((*answer(lines, 1))["value"]["trashedBytes"], 50u) << answer(lines, 1)->dump();
  EXPECT_FALSE(exists_as_entry(tree.home_host() / "Downloads/ones"));
  const Json& refused = (*answer(lines, 2))["value"];
  EXPECT_EQ(refused["trashedBytes"], 0u);
  Json expected = Json::array();
  for (const auto& path : inside) {
    expected.push_back(
        {{"path", path},
         {"error", "Couldn't move this to the Recycle Bin (it is in the Recycle Bin already). Nothing was deleted."}});
  }
  EXPECT_EQ(refused["errors"], expected);
  for (const auto& p : recycled) EXPECT_TRUE(exists_as_entry(p)) << p;
  EXPECT_EQ(tree.sums(), before);
}
#else
// The tool started as the unprivileged user "nobody", who is made owner of the whole tree.
std::string as_nobody(CanaryTree& tree) {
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

bool can_run_as_nobody() { return ::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) == 0; }

TEST(InvokeHostilePaths, EveryCaseHoldsForAnUnprivilegedUser) {
  if (!can_run_as_nobody()) GTEST_SKIP() << "needs root and setpriv to start the tool as another user";
  for (const auto& c : hostile_cases()) run_case(c, as_nobody);
  run_place_cases(as_nobody);
}

// Where permissions do stop a removal midway (a folder of another owner that this user may not
// write), what went before the stop is still booked, and the item is told as partly removed.
TEST(InvokeHostilePaths, BytesRemovedBeforeAFailureAreBooked) {
  if (!can_run_as_nobody()) GTEST_SKIP() << "needs root and setpriv to start the tool as another user";
  CanaryTree tree;
  write(tree.home_host() / "AppData/Local/stuck/big.bin", std::string(64 * 1024, 'b'));
  write(tree.home_host() / "AppData/Local/stuck/locked/held.bin", "held");
  std::string program = as_nobody(tree);
  ::lchown((tree.home_host() / "AppData/Local/stuck/locked").c_str(), 0, 0);
  fs::permissions(tree.home_host() / "AppData/Local/stuck/locked", fs::perms::owner_all | fs::perms::group_read |
                                                                       fs::perms::group_exec | fs::perms::others_read |
                                                                       fs::perms::others_exec);

  auto lines = testing::invoke_all({clean_request({tree.win("~\\AppData\\Local\\stuck")}, {}, false)}, tree.env(),
                                   program);

  const Json& value = (*answer(lines, 1))["value"];
  ASSERT_EQ(value["errors"].size(), 1u) << value.dump();
  const uint64_t freed = value["reclaimedBytes"].get<uint64_t>();
  EXPECT_EQ(value["errors"][0]["path"], tree.win("~\\AppData\\Local\\stuck"));
  EXPECT_EQ(value["errors"][0]["error"],
            "Partly removed: " + byte_text(freed) + " of it went, and the rest is still there. " + kBlocked);
  EXPECT_EQ(value["errors"][0]["freedBytes"], freed);
  EXPECT_GE(freed, 64u * 1024);
  EXPECT_FALSE(fs::exists(tree.home_host() / "AppData/Local/stuck/big.bin"));
  EXPECT_TRUE(fs::exists(tree.home_host() / "AppData/Local/stuck/locked/held.bin"));
}

TEST(InvokeHostilePaths, ATenThousandDeepFolderCleansUnderASmallOpenFileLimit) {
  CanaryTree tree;
  testing::make_deep_folder(tree.home_host() / "AppData/Local/deep", 10000);
  std::vector<Json> lines;
  {
    testing::OpenFileLimit limit(256);
    lines = testing::invoke_all({clean_request({tree.win("~\\AppData\\Local\\deep")}, {}, false)}, tree.env());
  }

  const Json& value = (*answer(lines, 1))["value"];
  EXPECT_EQ(value["errors"], Json::array()) << value.dump();
  EXPECT_GT(value["reclaimedBytes"].get<uint64_t>(), 0u);
  EXPECT_FALSE(fs::exists(tree.home_host() / "AppData/Local/deep"));
}

#ifndef _WIN32
// The Recycle Bin inside the home folder, where it is by default: an item sent there is not sent
// again from inside it, and emptying answers what the clean booked, in the same measure, also for a
// tree deeper than the open-file limit.
TEST(InvokeHostilePaths, TheRecycleBinBooksEachItemOnceInTheCleansMeasure) {
  CanaryTree tree;
  for (int i = 0; i < 50; ++i) write(tree.home_host() / "Downloads/ones" / std::to_string(i), "1");
  EnvChanges env = tree.env();
  env["XDG_DATA_HOME"] = (tree.home_host() / ".local/share").string();
  const fs::path bin = tree.home_host() / ".local/share/Trash";
  const std::string inside = tree.win("~\\.local\\share\\Trash\\files\\ones");
  Json again = clean_request({inside}, {}, true);
  again["id"] = 2;
  auto before = tree.sums();

  auto lines = testing::invoke_all({clean_request({tree.win("~\\Downloads\\ones")}, {}, true), again}, env);

  ASSERT_NE(answer(lines, 2), nullptr);
  EXPECT_EQ((*answer(lines, 1))["value"]["trashedBytes"], 50u);
  const Json& refused = (*answer(lines, 2))["value"];
  EXPECT_EQ(refused["trashedBytes"], 0u);
  EXPECT_EQ(refused["errors"],
            Json::array({{{"path", inside},
                          {"error",
                           "Couldn't move this to the Recycle Bin (it is in the Recycle Bin already). Nothing was "
                           "deleted."}}}));
  std::vector<std::string> records;
  for (const auto& entry : fs::directory_iterator(bin / "info")) records.push_back(entry.path().filename().string());
  EXPECT_EQ(records, std::vector<std::string>{"ones.trashinfo"});

  testing::make_deep_folder(bin / "files/deep", 15000);
  {
    testing::OpenFileLimit limit(256);
    lines = testing::invoke_all({{{"id", 3}, {"cmd", "empty_trash"}, {"args", Json::object()}}}, env);
  }
  ASSERT_NE(answer(lines, 3), nullptr);
  EXPECT_EQ((*answer(lines, 3))["value"], 56u);  // the fifty ones and the deep tree's "bottom"
  EXPECT_TRUE(fs::is_empty(bin / "files"));
  EXPECT_EQ(tree.sums(), before);
}
#endif

// 1,500 levels inside Temp: deeper than any whole path the kernel takes. The explorer lists the
// folder with its bytes, the Recycle Bin books them, and protected data at the bottom of another
// such folder keeps that folder whole.
TEST(InvokeHostilePaths, AFolderDeeperThanAnyPathIsMeasuredAndJudgedToTheBottom) {
  constexpr int kDepth = 1500;
  CanaryTree tree;
  auto temp = tree.home_host() / "AppData/Local/Temp";
  testing::make_deep_folder(temp / "deep", kDepth);
  testing::make_deep_folder(temp / "deep-kept", kDepth);
  {
    // Protected data at the bottom, written through the open folders.
    int fd = ::open((temp / "deep-kept").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < kDepth; ++i) {
      int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    ASSERT_EQ(::mkdirat(fd, "globalStorage", 0755), 0);
    int file = ::openat(fd, "globalStorage/state.vscdb", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_EQ(::write(file, "state", 5), 5);
    ::close(file);
    ::close(fd);
  }
  const std::string deep = tree.win("~\\AppData\\Local\\Temp\\deep");
  const std::string kept = tree.win("~\\AppData\\Local\\Temp\\deep-kept");
  Json trash_deep = clean_request({deep}, {}, true);
  trash_deep["id"] = 2;
  Json delete_kept = clean_request({kept}, {}, false);
  delete_kept["id"] = 3;

  // Listed before anything is cleaned: commands of one input run side by side.
  auto lines = testing::invoke_all(
      {{{"id", 1}, {"cmd", "explore_path"}, {"args", {{"path", tree.win("~\\AppData\\Local\\Temp")}}}}}, tree.env());
  ASSERT_NE(answer(lines, 1), nullptr);
  std::map<std::string, uint64_t> listed;
  for (const auto& entry : (*answer(lines, 1))["value"]["entries"]) listed[entry["name"]] = entry["size"];
  EXPECT_EQ(listed["deep"], 6u);  // "bottom"
  EXPECT_EQ(listed["deep-kept"], 11u);

  lines = testing::invoke_all({trash_deep, delete_kept}, tree.env());
  ASSERT_NE(answer(lines, 2), nullptr);
  const Json& trashed = (*answer(lines, 2))["value"];
  EXPECT_EQ(trashed["errors"], Json::array()) << trashed.dump();
  EXPECT_EQ(trashed["trashedBytes"], 6u);
  EXPECT_FALSE(exists_as_entry(temp / "deep"));
  const Json& refused = (*answer(lines, 3))["value"];
  EXPECT_EQ(refused["errors"], Json::array({{{"path", kept}, {"error", kProtected}}}));
  EXPECT_EQ(refused["reclaimedBytes"], 0u);
  EXPECT_TRUE(exists_as_entry(temp / "deep-kept/d/d/d"));
}

// Auto-clean lists nothing behind a cache folder that is itself a mount point of the user's files.
TEST(InvokeHostilePaths, AutoCleanNeverEmptiesACacheFolderThatIsAMountPoint) {
  if (!can_mount()) GTEST_SKIP() << "no mount namespace can be made here";
  CanaryTree tree;
  write(tree.home_host() / "AppData/Local/Temp/junk.log", std::string(5000, 'j'));
  make_old_tree(tree.home_host() / "AppData/Local/Temp");
  auto before = tree.sums();
  EnvChanges env = auto_clean_env(tree);
  testing::InvokeProcess tool(
      env, with_binds(tree, {{"c/Users/ana/Docs", "c/Users/ana/AppData/Local/Microsoft/Windows/INetCache"}},
                      KELPA_INVOKE_PATH));
  std::vector<Json> lines = run_auto_clean_keeping_temp_folders(tree, tool);

  EXPECT_EQ(tree.sums(), before);
  EXPECT_TRUE(fs::exists(tree.home_host() / "Docs/report.txt"));
  EXPECT_FALSE(exists_as_entry(tree.home_host() / "AppData/Local/Temp/junk.log"));
}

Json auto_clean_settings(int id, const std::vector<std::string>& keep, bool enabled = false, uint64_t days = 7) {
  return {
      {"id", id},
      {"cmd", "set_auto_clean_config"},
      {"args",
       {{"enabled", enabled}, {"intervalDays", days}, {"onLowDisk", false}, {"belowBytes", 0}, {"keepPaths", keep}}}};
}

// Reads the tool's lines into `lines` until one meets `done`; false when the output ended first.
bool read_until(testing::InvokeProcess& tool, std::vector<Json>& lines, const std::function<bool(const Json&)>& done) {
  for (auto line = tool.next(); line; line = tool.next()) {
    lines.push_back(*line);
    if (done(*line)) return true;
  }
  return false;
}

std::function<bool(const Json&)> answer_to(int id) {
  return [id](const Json& line) { return line.contains("id") && line["id"] == id; };
}

bool is_auto_clean_finished(const Json& line) { return line.value("event", "") == "auto-clean-finished"; }

// The canary tree's folders inside Temp that hold canaries.
std::vector<std::string> kept_temp_folders(const CanaryTree& tree) {
  return {tree.win("~\\AppData\\Local\\Temp\\sub"), tree.win("~\\AppData\\Local\\Temp\\other\\inner")};
}

// A Keep List stored while auto-clean removes a large cache binds every removal that starts after
// the answer. The test stops reading once the run comes to the cache, so the run soon waits on its
// own output while the change is stored and answered; every entry the run comes to after that
// answer stays, and so does every canary.
TEST(InvokeHostilePaths, AKeepListStoredDuringAutoCleanBindsTheRestOfTheRun) {
  CanaryTree tree;
  const fs::path cache = tree.home_host() / "AppData/Local/npm-cache";
  constexpr int kEntries = 3000;
  for (int i = 0; i < kEntries; ++i) write(cache / ("entry-" + std::to_string(i)), "cached");
  auto before = tree.sums();
  testing::InvokeProcess tool(auto_clean_env(tree));
  std::vector<Json> lines;
  std::vector<std::string> keep = kept_temp_folders(tree);
  tool.send(auto_clean_settings(1, keep));
  ASSERT_TRUE(read_until(tool, lines, answer_to(1)));
  tool.send({{"id", 2}, {"cmd", "run_auto_clean_now"}, {"args", Json::object()}});
  auto in_cache = [](const Json& line) {
    return line.value("event", "") == "clean-progress" &&
           line["payload"]["path"].get<std::string>().find("npm-cache") != std::string::npos;
  };
  ASSERT_TRUE(read_until(tool, lines, in_cache));
  keep.push_back(tree.win("~\\AppData\\Local\\npm-cache"));
  tool.send(auto_clean_settings(3, keep));
  ASSERT_TRUE(read_until(tool, lines, answer_to(3)));
  EXPECT_TRUE(lines.back()["ok"].get<bool>()) << lines.back().dump();
  const size_t answered = lines.size();
  ASSERT_TRUE(read_until(tool, lines, is_auto_clean_finished));
  tool.close_input();
  tool.finish(lines);

  size_t after_answer = 0;
  for (size_t i = answered; i < lines.size(); ++i) {
    if (!in_cache(lines[i])) continue;
    std::string path = lines[i]["payload"]["path"];
    std::string name = path.substr(path.find_last_of('\\') + 1);
    EXPECT_TRUE(exists_as_entry(cache / name)) << path;
    ++after_answer;
  }
  int stayed = 0;
  for (int i = 0; i < kEntries; ++i) stayed += exists_as_entry(cache / ("entry-" + std::to_string(i))) ? 1 : 0;
  EXPECT_GT(stayed, 0);
  EXPECT_GE(static_cast<size_t>(stayed), after_answer);
  EXPECT_EQ(tree.sums(), before);
}

// Every spelling of a folder that set_auto_clean_config stores keeps that folder from auto-clean;
// a text that names no one folder on a drive is refused with its reason, and the list in force
// stays.
TEST(InvokeHostilePaths, AStoredKeepListKeepsItsFolderInEverySpellingItAccepts) {
  CanaryTree tree;
  const fs::path temp = tree.home_host() / "AppData/Local/Temp";
  const std::string home = tree.home();
  const std::string drive_rest = home.substr(2);
  std::string slashed = home;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  std::string upper = home;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::vector<std::pair<std::string, std::string>> spellings = {
      {"device share", "\\\\.\\UNC\\localhost\\" + home.substr(0, 1) + "$" + drive_rest + "\\AppData\\Local\\Temp\\k1"},
      {"verbatim", "\\\\?\\" + home + "\\AppData\\Local\\Temp\\k2"},
      {"forward slashes", slashed + "/AppData/Local/Temp/k3/"},
      {"letter case", upper + "\\APPDATA\\LOCAL\\TEMP\\K4"},
      {"device drive", "\\\\.\\" + home + "\\AppData\\Local\\Temp\\k5"},
      {"verbatim share",
       "\\\\?\\UNC\\127.0.0.1\\" + home.substr(0, 1) + "$" + drive_rest + "\\AppData\\Local\\Temp\\k6"},
      // Win32 drops a name's trailing dots and spaces; Explorer's "Copy as path" adds quotes.
      {"a trailing dot", home + "\\AppData\\Local\\Temp\\k7."},
      {"a trailing space", home + "\\AppData\\Local\\Temp\\k8 "},
      {"Explorer's quotes", "\"" + home + "\\AppData\\Local\\Temp\\k9. \""},
  };
  std::vector<std::string> keep = kept_temp_folders(tree);
  for (const auto& [what, entry] : spellings) {
    std::string folder = "k" + std::to_string(keep.size() - 1);
    write(temp / folder / "kept.txt", "canary " + what);
    keep.push_back(entry);
  }
  write(temp / "refused/junk.bin", std::string(3000, 'j'));
  make_old_tree(temp);
  const std::vector<std::string> refused = {"%LOCALAPPDATA%\\Temp\\refused",
                                            "~\\AppData\\Local\\Temp\\refused",
                                            "AppData\\Local\\Temp\\refused",
                                            home.substr(0, 2) + "refused",
                                            drive_rest + "\\AppData\\Local\\Temp\\refused",
                                            home + "\\AppData\\..\\AppData\\Local\\Temp\\refused",
                                            "\\\\server\\share\\refused",
                                            "\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\refused",
                                            "\\\\.\\PhysicalDrive0",
                                            home + "\\AppData\\Local\\Temp\\re\tfused",
                                            "\"" + home + "\\AppData\\Local\\Temp\\refused",
                                            ""};
  auto before = tree.sums();

  testing::InvokeProcess tool(auto_clean_env(tree));
  std::vector<Json> lines;
  tool.send(auto_clean_settings(1, keep));
  ASSERT_TRUE(read_until(tool, lines, answer_to(1)));
  EXPECT_EQ(lines.back()["value"]["keepPaths"], Json(keep)) << lines.back().dump();
  int id = 2;
  for (const auto& entry : refused) {
    SCOPED_TRACE(entry);
    std::vector<std::string> more = keep;
    more.push_back(entry);
    tool.send(auto_clean_settings(id, more));
    ASSERT_TRUE(read_until(tool, lines, answer_to(id++)));
    EXPECT_EQ(lines.back()["error"],
              "This Keep List entry is not a full path that starts with a drive letter, so Kelpa cannot tell which "
              "folder it keeps: " +
                  entry + ". Add the folder by its full path instead, starting with its drive letter.");
  }
  tool.send({{"id", id}, {"cmd", "get_monitor_config"}, {"args", Json::object()}});
  ASSERT_TRUE(read_until(tool, lines, answer_to(id)));
  EXPECT_EQ(lines.back()["value"]["keepPaths"], Json(keep));
  tool.send({{"id", id + 1}, {"cmd", "run_auto_clean_now"}, {"args", Json::object()}});
  ASSERT_TRUE(read_until(tool, lines, is_auto_clean_finished));
  tool.close_input();
  tool.finish(lines);

  for (size_t i = 1; i <= spellings.size(); ++i) {
    EXPECT_TRUE(fs::exists(temp / ("k" + std::to_string(i)) / "kept.txt")) << spellings[i - 1].first;
  }
  EXPECT_FALSE(exists_as_entry(temp / "refused"));
  EXPECT_EQ(tree.sums(), before);
}

// The settings file the tool reads at start and writes after each change: on this host only, as
// on Windows it is the user's own local data folder.
fs::path monitor_config_file(const CanaryTree& tree) {
  return tree.root.path() / "data/com.kelpa.app/monitor_config.json";
}

Json settings_in_file(const CanaryTree& tree) {
  std::ifstream in(monitor_config_file(tree));
  return Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
}

std::vector<std::string> keep_paths_in_file(const CanaryTree& tree) {
  return settings_in_file(tree)["keepPaths"].get<std::vector<std::string>>();
}

Json command(int id, const char* name, Json args = Json::object()) {
  return {{"id", id}, {"cmd", name}, {"args", std::move(args)}};
}

// A kept folder inside the npm cache and the junk beside it, which auto-clean empties.
struct KeptInCache {
  explicit KeptInCache(const CanaryTree& tree)
      : folder(tree.home_host() / "AppData/Local/npm-cache/_cacache"),
        kept(tree.win("~\\AppData\\Local\\npm-cache\\_cacache\\keepme")) {
    write(folder / "keepme/kept.txt", "the user's");
    write(folder / "junk.bin", std::string(3000, 'j'));
  }
  bool kept_whole() const { return fs::exists(folder / "keepme/kept.txt") && checksum(folder / "keepme/kept.txt"); }
  fs::path folder;
  std::string kept;
};

// An earlier Kelpa stored a Keep List entry this one cannot place (a share of another computer)
// beside one it can. The entry costs only itself: every setting and entry loads, the page is told
// it is not understood and that auto-clean holds, and nothing is removed (auto-clean, or a clean
// sent without the entry) until the user removes it; it stays in the file through every save.
// Once removed, auto-clean runs and the kept folder stays.
TEST(InvokeHostilePaths, AStoredKeepEntryThatCannotBePlacedCostsOnlyItself) {
  CanaryTree tree;
  KeptInCache cache(tree);
  std::vector<std::string> mended = kept_temp_folders(tree);
  mended.push_back(cache.kept);
  std::vector<std::string> stored = mended;
  stored.push_back("\\\\nas\\photos");
  write(monitor_config_file(tree),
        Json{{"autoCleanEnabled", true}, {"autoCleanIntervalDays", 3}, {"keepPaths", stored}}.dump());
  auto before = tree.sums();

  testing::InvokeProcess tool(auto_clean_env(tree));
  std::vector<Json> lines;
  tool.send(command(1, "get_monitor_config"));
  ASSERT_TRUE(read_until(tool, lines, answer_to(1)));
  const Json config = lines.back()["value"];
  EXPECT_EQ(config["autoCleanEnabled"], true);
  EXPECT_EQ(config["autoCleanIntervalDays"], 3);
  EXPECT_EQ(config["keepPaths"], Json(stored));
  EXPECT_EQ(config["unplacedKeepPaths"], Json::array({stored.back()}));
  EXPECT_NE(config["autoCleanHeld"].get<std::string>().find(stored.back()), std::string::npos) << config.dump();
  tool.send(command(2, "run_auto_clean_now"));
  ASSERT_TRUE(read_until(tool, lines, is_auto_clean_finished));
  EXPECT_EQ(lines.back()["payload"], false);
  tool.send(command(3, "clean_files",
                    {{"paths", {tree.win("~\\AppData\\Local\\npm-cache\\_cacache\\junk.bin")}},
                     {"ignoreSystemWriteFailures", true},
                     {"keepPaths", Json::array()}}));
  ASSERT_TRUE(read_until(tool, lines, answer_to(3)));
  const Json cleaned = lines.back()["value"];
  EXPECT_EQ(cleaned["reclaimedBytes"], 0) << cleaned.dump();
  EXPECT_NE(cleaned.dump().find("nas"), std::string::npos) << cleaned.dump();
  tool.send(command(4, "set_monitor_config", {{"enabled", true}}));
  ASSERT_TRUE(read_until(tool, lines, answer_to(4)));
  EXPECT_EQ(keep_paths_in_file(tree), stored);
  EXPECT_TRUE(fs::exists(cache.folder / "junk.bin"));

  // The user removes the entry on the page, which sends the list without it.
  tool.send(auto_clean_settings(5, mended));
  ASSERT_TRUE(read_until(tool, lines, answer_to(5)));
  EXPECT_EQ(lines.back()["value"]["autoCleanHeld"], "") << lines.back().dump();
  tool.send(command(6, "run_auto_clean_now"));
  ASSERT_TRUE(read_until(tool, lines, is_auto_clean_finished));
  EXPECT_EQ(lines.back()["payload"], true);
  tool.close_input();
  tool.finish(lines);

  EXPECT_FALSE(exists_as_entry(cache.folder / "junk.bin"));
  EXPECT_TRUE(cache.kept_whole());
  EXPECT_EQ(keep_paths_in_file(tree), mended);
  EXPECT_FALSE(fs::exists(monitor_config_file(tree).string() + ".unreadable"));
  EXPECT_EQ(tree.sums(), before);
}

// Two Kelpa processes on one data folder. B starts first; A then keeps a folder. B's auto-clean and
// its cleans judge by the list as stored when they run, so the folder stays; B's saves (of other
// settings, and of the list its page knew) keep A's entry; an entry the user removes in A stays
// removed through B's next save.
TEST(InvokeHostilePaths, AKeepEntryStoredByAnotherProcessBindsThisOnesRunsAndSaves) {
  CanaryTree tree;
  KeptInCache cache(tree);
  auto before = tree.sums();
  testing::InvokeProcess b(auto_clean_env(tree));
  std::vector<Json> b_lines;
  b.send(command(1, "get_monitor_config"));
  ASSERT_TRUE(read_until(b, b_lines, answer_to(1)));

  // The canary tree's own kept folders inside Temp, and the one in the cache.
  const std::vector<std::string> temp_folders = kept_temp_folders(tree);
  std::vector<std::string> keep = temp_folders;
  keep.push_back(cache.kept);
  testing::InvokeProcess a(auto_clean_env(tree));
  std::vector<Json> a_lines;
  a.send(auto_clean_settings(1, keep));
  ASSERT_TRUE(read_until(a, a_lines, answer_to(1)));
  ASSERT_TRUE(a_lines.back()["ok"].get<bool>()) << a_lines.back().dump();
  EXPECT_EQ(keep_paths_in_file(tree), keep);

  b.send(command(2, "clean_files",
                 {{"paths", {cache.kept}}, {"ignoreSystemWriteFailures", true}, {"keepPaths", Json::array()}}));
  ASSERT_TRUE(read_until(b, b_lines, answer_to(2)));
  EXPECT_EQ(b_lines.back()["value"]["errors"][0]["error"], kKept) << b_lines.back().dump();
  b.send(command(3, "run_auto_clean_now"));
  ASSERT_TRUE(read_until(b, b_lines, is_auto_clean_finished));
  EXPECT_EQ(b_lines.back()["payload"], true);
  EXPECT_TRUE(cache.kept_whole());
  EXPECT_FALSE(exists_as_entry(cache.folder / "junk.bin"));
  b.send(command(4, "set_monitor_config", {{"enabled", true}}));
  ASSERT_TRUE(read_until(b, b_lines, answer_to(4)));
  b.send(auto_clean_settings(5, {}));
  ASSERT_TRUE(read_until(b, b_lines, answer_to(5)));
  EXPECT_EQ(b_lines.back()["value"]["keepPaths"], Json(keep)) << b_lines.back().dump();
  EXPECT_EQ(keep_paths_in_file(tree), keep);

  a.send(auto_clean_settings(2, temp_folders));
  ASSERT_TRUE(read_until(a, a_lines, answer_to(2)));
  b.send(command(6, "set_monitor_config", {{"enabled", false}}));
  ASSERT_TRUE(read_until(b, b_lines, answer_to(6)));
  EXPECT_EQ(b_lines.back()["value"]["keepPaths"], Json(temp_folders)) << b_lines.back().dump();
  EXPECT_EQ(keep_paths_in_file(tree), temp_folders);
  a.close_input();
  a.finish(a_lines);
  b.close_input();
  b.finish(b_lines);
  EXPECT_TRUE(cache.kept_whole());
  EXPECT_EQ(tree.sums(), before);
}

// Two Kelpa processes on one data folder. B starts; A switches auto-clean on every 3 days, runs it
// (it removes 50,000 bytes of junk from a cache) and ends. B's switching the monitor on keeps A's
// settings and A's run; A2 then switches auto-clean off, and B's page sending the settings it was
// answered with its new Keep List keeps it off. The run stays until B's page takes it for the
// Cleaning History.
TEST(InvokeHostilePaths, SettingsAndRunsStoredByAnotherProcessSurviveThisOnesSaves) {
  CanaryTree tree;
  const fs::path junk = tree.home_host() / "AppData/Local/npm-cache/_cacache/blob.bin";
  write(junk, std::string(50000, 'j'));
  auto before = tree.sums();
  EnvChanges env = auto_clean_env(tree);
#ifndef _WIN32
  // Switching auto-clean on turns start at login on: in the tree, not in this machine's session.
  env["XDG_CONFIG_HOME"] = (tree.root.path() / "config").string();
#endif
  testing::InvokeProcess b(env);
  std::vector<Json> b_lines;
  b.send(command(1, "get_monitor_config"));
  ASSERT_TRUE(read_until(b, b_lines, answer_to(1)));

  std::vector<std::string> keep = kept_temp_folders(tree);
  {
    testing::InvokeProcess a(env);
    std::vector<Json> a_lines;
    a.send(auto_clean_settings(1, keep, true, 3));
    ASSERT_TRUE(read_until(a, a_lines, answer_to(1)));
    a.send(command(2, "run_auto_clean_now"));
    ASSERT_TRUE(read_until(a, a_lines, is_auto_clean_finished));
    EXPECT_EQ(a_lines.back()["payload"], true);
    a.close_input();
    a.finish(a_lines);
  }
  EXPECT_FALSE(exists_as_entry(junk));
  Json stored_by_a = settings_in_file(tree);
  ASSERT_EQ(stored_by_a["autoCleanRuns"].size(), 1u) << stored_by_a.dump();
  EXPECT_GE(stored_by_a["lastAutoCleanBytes"].get<uint64_t>(), 50000u) << stored_by_a.dump();

  b.send(command(2, "set_monitor_config", {{"enabled", true}}));
  ASSERT_TRUE(read_until(b, b_lines, answer_to(2)));
  Json expected = stored_by_a;
  expected["monitorEnabled"] = true;
  EXPECT_EQ(settings_in_file(tree), expected);
  for (const auto& [key, value] : expected.items()) EXPECT_EQ(b_lines.back()["value"][key], value) << key;

  {
    testing::InvokeProcess a2(env);
    std::vector<Json> a2_lines;
    a2.send(auto_clean_settings(1, keep, false, 3));
    ASSERT_TRUE(read_until(a2, a2_lines, answer_to(1)));
    a2.close_input();
    a2.finish(a2_lines);
  }
  std::vector<std::string> more = keep;
  more.push_back(tree.win("~\\Docs"));
  b.send(auto_clean_settings(3, more, true, 3));
  ASSERT_TRUE(read_until(b, b_lines, answer_to(3)));
  expected["autoCleanEnabled"] = false;
  expected["keepPaths"] = more;
  EXPECT_EQ(settings_in_file(tree), expected);

  b.send(command(4, "take_auto_clean_runs"));
  ASSERT_TRUE(read_until(b, b_lines, answer_to(4)));
  EXPECT_EQ(b_lines.back()["value"], stored_by_a["autoCleanRuns"]);
  b.close_input();
  b.finish(b_lines);
  EXPECT_EQ(settings_in_file(tree)["autoCleanRuns"], Json::array());
  EXPECT_EQ(tree.sums(), before);
}

std::set<std::string> as_set(const Json& texts) { return texts.get<std::set<std::string>>(); }

// Two Kelpa processes start at once and each adds entries to the Keep List while the other does:
// one entry each, fifty times over, and forty each in a row, five times over. Every entry either
// added is stored and answered in both processes, and the folders kept stay through an auto-clean
// run, while the junk beside them goes.
TEST(InvokeHostilePaths, KeepEntriesTwoProcessesAddAtOnceAreAllKeptAndTheirFoldersStay) {
  constexpr int kTrials = 50;
  constexpr int kRounds = 5;
  constexpr int kAdditions = 40;
  CanaryTree tree;
  const fs::path cache = tree.home_host() / "AppData/Local/npm-cache/_cacache";
  write(cache / "kA/a.txt", "kept by A");
  write(cache / "kB/b.txt", "kept by B");
  write(cache / "junk.bin", std::string(3000, 'j'));
  auto before = tree.sums();
  const EnvChanges env = auto_clean_env(tree);
  auto entry = [&](const std::string& name) { return tree.win("~\\AppData\\Local\\npm-cache\\_cacache\\" + name); };

  // Each process sends its page's whole list with one entry more, answer after answer, while the
  // other does the same.
  auto race = [&](int additions, const std::string& a_name, const std::string& b_name) {
    std::error_code ec;
    fs::remove(monitor_config_file(tree), ec);
    testing::InvokeProcess a(env);
    testing::InvokeProcess b(env);
    std::vector<Json> a_lines;
    std::vector<Json> b_lines;
    std::vector<std::string> a_keep;
    std::vector<std::string> b_keep;
    std::set<std::string> added;
    for (int id = 1; id <= additions; ++id) {
      const std::string suffix = additions == 1 ? "" : std::to_string(id);
      a_keep.push_back(entry(a_name + suffix));
      b_keep.push_back(entry(b_name + suffix));
      added.insert({a_keep.back(), b_keep.back()});
      a.send(auto_clean_settings(id, a_keep));
      b.send(auto_clean_settings(id, b_keep));
      ASSERT_TRUE(read_until(a, a_lines, answer_to(id)));
      ASSERT_TRUE(read_until(b, b_lines, answer_to(id)));
      ASSERT_TRUE(a_lines.back()["ok"].get<bool>()) << a_lines.back().dump();
      ASSERT_TRUE(b_lines.back()["ok"].get<bool>()) << b_lines.back().dump();
    }
    EXPECT_EQ(as_set(Json(keep_paths_in_file(tree))), added);
    // B, started second, holds a copy of A's input: B ends first, so that A sees its input end.
    for (auto* side : {&b, &a}) {
      std::vector<Json> lines;
      side->send(command(additions + 1, "get_monitor_config"));
      ASSERT_TRUE(read_until(*side, lines, answer_to(additions + 1)));
      EXPECT_EQ(as_set(lines.back()["value"]["keepPaths"]), added) << lines.back().dump();
      side->close_input();
      side->finish(lines);
    }
  };
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("forty each, round " + std::to_string(round));
    race(kAdditions, "a", "b");
  }
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("one each, trial " + std::to_string(trial));
    race(1, "kA", "kB");
  }

  testing::InvokeProcess runner(env);
  std::vector<Json> lines;
  runner.send(command(1, "run_auto_clean_now"));
  ASSERT_TRUE(read_until(runner, lines, is_auto_clean_finished));
  EXPECT_EQ(lines.back()["payload"], true);
  runner.close_input();
  runner.finish(lines);
  EXPECT_FALSE(exists_as_entry(cache / "junk.bin"));
  for (const char* kept : {"kA/a.txt", "kB/b.txt"}) EXPECT_TRUE(fs::exists(cache / kept)) << kept;
  EXPECT_EQ(tree.sums(), before);
}

// A Keep List entry Kelpa cannot place (older versions stored such a one) holds every run. The held
// run removes nothing and is recorded as held, so the page can say why, while the last run and the
// schedule counted from it stay as they were, in both processes and in the file; fifty times over,
// with another process saving its settings meanwhile.
TEST(InvokeHostilePaths, AHeldRunLeavesTheLastRunAndTheScheduleAsTheyWere) {
  constexpr int kTrials = 50;
  constexpr uint64_t kLastRun = 1'700'000'000;
  CanaryTree tree;
  KeptInCache cache(tree);
  auto before = tree.sums();
  const Json stored{{"autoCleanEnabled", true},
                    {"autoCleanIntervalDays", 7},
                    {"lastAutoCleanAt", kLastRun},
                    {"lastAutoCleanBytes", 4096},
                    {"lastAutoCleanTrigger", "schedule"},
                    {"autoCleanRuns", Json::array()},
                    {"keepPaths", {cache.kept, "%LOCALAPPDATA%\\Yarn\\Cache"}}};
  const EnvChanges env = auto_clean_env(tree);
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    write(monitor_config_file(tree), stored.dump());
    testing::InvokeProcess a(env);
    testing::InvokeProcess b(env);
    std::vector<Json> a_lines;
    std::vector<Json> b_lines;
    a.send(command(1, "run_auto_clean_now"));
    b.send(command(1, "set_monitor_config", {{"enabled", false}}));
    ASSERT_TRUE(read_until(a, a_lines, is_auto_clean_finished));
    EXPECT_EQ(a_lines.back()["payload"], false);
    ASSERT_TRUE(read_until(b, b_lines, answer_to(1)));
    // B, started second, holds a copy of A's input: B ends first, so that A sees its input end.
    for (auto [side, lines] : {std::pair{&b, &b_lines}, std::pair{&a, &a_lines}}) {
      side->send(command(2, "get_monitor_config"));
      ASSERT_TRUE(read_until(*side, *lines, answer_to(2)));
      const Json config = lines->back()["value"];
      EXPECT_EQ(config["lastAutoCleanAt"], kLastRun) << config.dump();
      EXPECT_EQ(config["lastAutoCleanBytes"], 4096);
      EXPECT_EQ(config["lastAutoCleanTrigger"], "schedule");
      EXPECT_GT(config["lastAutoCleanHeldAt"].get<uint64_t>(), kLastRun);
      EXPECT_EQ(config["autoCleanRuns"], Json::array());
      EXPECT_TRUE(config["autoCleanHeld"].get<std::string>().starts_with("On hold: Kelpa can't tell which folder"))
          << config.dump();
      side->close_input();
      side->finish(*lines);
    }
    const Json after = settings_in_file(tree);
    EXPECT_EQ(after["lastAutoCleanAt"], kLastRun);
    EXPECT_EQ(after["lastAutoCleanBytes"], 4096);
    EXPECT_EQ(after["lastAutoCleanTrigger"], "schedule");
    EXPECT_GT(after["lastAutoCleanHeldAt"].get<uint64_t>(), kLastRun);
    EXPECT_TRUE(fs::exists(cache.folder / "junk.bin"));
  }
  EXPECT_TRUE(cache.kept_whole());
  EXPECT_EQ(tree.sums(), before);
}

// A thread swaps the parent folder for a link out of the home folder, over and over, while the
// tool cleans the path below it again and again, for good and by the Recycle Bin.
TEST(InvokeHostilePaths, AParentSwappedForALinkDuringCleansNeverLeadsOutside) {
  constexpr int kCleans = 400;
  constexpr auto kLongest = std::chrono::seconds(60);
  CanaryTree tree;
  for (int i = 1; i <= 4; ++i) write(tree.root.path() / ("outside/victim/more" + std::to_string(i) + ".txt"), "x");
  auto temp = tree.home_host() / "AppData/Local/Temp";
  fs::create_directories(temp / "par/victim");
  fs::create_directory_symlink(tree.root.path() / "outside", temp / "par-link");
  auto before = tree.sums();
  std::map<fs::path, uint64_t> outside_before;
  for (const auto& e : fs::recursive_directory_iterator(tree.root.path() / "outside")) {
    outside_before[e.path()] = checksum(e.path());
  }
  int real_folder = ::open((temp / "par").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    auto deadline = std::chrono::steady_clock::now() + kLongest;
    while (!stop && std::chrono::steady_clock::now() < deadline) {
      // Something to remove inside the real folder, wherever it stands now.
      if (::mkdirat(real_folder, "victim", 0755) == 0 || errno == EEXIST) {
        int victim = ::openat(real_folder, "victim", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (victim >= 0) {
          int f = ::openat(victim, "v.txt", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
          if (f >= 0) ::close(f);
          ::close(victim);
        }
      }
      ::rename((temp / "par").c_str(), (temp / "par-swap").c_str());
      ::rename((temp / "par-link").c_str(), (temp / "par").c_str());
      ::rename((temp / "par-swap").c_str(), (temp / "par-link").c_str());
    }
  });
  std::vector<Json> requests;
  std::string victim = tree.win("~\\AppData\\Local\\Temp\\par\\victim");
  for (int i = 0; i < kCleans; ++i) {
    Json request = clean_request({victim}, {}, i % 2 == 1);
    request["id"] = i + 1;
    requests.push_back(request);
  }
  std::vector<Json> lines;
  try {
    lines = testing::invoke_all(requests, tree.env());
  } catch (...) {
  }
  stop = true;
  swapper.join();
  ::close(real_folder);

  EXPECT_EQ(tree.sums(), before);
  std::map<fs::path, uint64_t> outside_after;
  for (const auto& e : fs::recursive_directory_iterator(tree.root.path() / "outside")) {
    outside_after[e.path()] = checksum(e.path());
  }
  EXPECT_EQ(outside_after, outside_before);
  // The swap was seen both ways: some cleans were refused, some went through inside.
  int answered = 0, refused = 0, passed = 0;
  for (const auto& l : lines) {
    if (!l.contains("id")) continue;
    ++answered;
    const Json& errors = l["value"]["errors"];
    refused += !errors.empty() && errors[0]["error"] == kOutside;
    passed += errors.empty();
  }
  EXPECT_EQ(answered, kCleans);
  EXPECT_GT(refused, 0);
  EXPECT_GT(passed, 0);
}

// The scan offers a folder that holds a kept path with the size a clean of it frees.
TEST(InvokeHostilePaths, TheScanLeavesKeptBytesOutOfTheFolderThatHoldsThem) {
  CanaryTree tree;
  make_old_tree(tree.home_host() / "AppData/Local/Temp");
  auto size_of = [&](const std::string& keep) {
    auto lines = testing::invoke_all(
        {{{"id", 1},
          {"cmd", "start_scan"},
          {"args", {{"skipNodeModules", false}, {"scanSnapshots", false}, {"keepPaths", {keep}}}}}},
        tree.env());
    for (const auto& item : (*answer(lines, 1))["value"]["systemJunk"]["items"]) {
      for (const auto& row : item["subItems"]) {
        std::string path = row["path"];
        std::replace(path.begin(), path.end(), '/', '\\');
        if (path == tree.win("~\\AppData\\Local\\Temp\\other")) return row["size"].get<uint64_t>();
      }
    }
    return uint64_t{0};
  };
  struct stat st;
  ASSERT_EQ(::stat((tree.home_host() / "AppData/Local/Temp/other/inner/keepme.txt").c_str(), &st), 0);
  uint64_t kept = std::min<uint64_t>(st.st_blocks * 512, st.st_size);
  uint64_t whole = size_of(tree.win("~\\Unrelated"));
  ASSERT_GT(whole, kept);
  EXPECT_EQ(size_of(tree.win("~\\AppData\\Local\\Temp\\other\\inner")), whole - kept);
}
#endif

// Programs that a repository or the session names, exchanges that never finish, and files nested
// past the wire format's limit: nothing runs, nothing hangs, nothing crashes, every canary stays.

Json scan_request(int id) {
  return {{"id", id},
          {"cmd", "start_scan"},
          {"args", {{"skipNodeModules", false}, {"scanSnapshots", false}, {"keepPaths", Json::array()}}}};
}

// Names that do not convert and names that end in a dot or a space, each beside the name Windows
// or a lossy spelling would take it for: every listing, scan and clean names exactly one entry.

Json explore_request(const std::string& path) {
  return {{"id", 1}, {"cmd", "explore_path"}, {"args", {{"path", path}}}};
}

// The explorer's rows of a folder, path to size; a failed listing fails the test. `unshown_names`,
// when given, learns whether the listing says it left out a name.
std::map<std::string, uint64_t> explored(const CanaryTree& tree, const std::string& folder,
                                         bool* unshown_names = nullptr) {
  auto lines = testing::invoke_all({explore_request(folder)}, tree.env());
  const Json* reply = answer(lines, 1);
  std::map<std::string, uint64_t> rows;
  if (!reply || !(*reply)["ok"].get<bool>()) {
    ADD_FAILURE() << folder << ": " << (reply ? reply->dump() : "no answer");
    return rows;
  }
  for (const auto& entry : (*reply)["value"]["entries"]) {
    const std::string path = entry["path"];
    EXPECT_TRUE(rows.emplace(path, entry["size"].get<uint64_t>()).second) << "twice: " << path;
  }
  if (unshown_names) *unshown_names = (*reply)["value"].value("unshownNames", false);
  return rows;
}

// Every "path" text anywhere in a JSON value.
void collect_paths(const Json& value, std::vector<std::string>& out) {
  if (value.is_object()) {
    for (const auto& [key, item] : value.items()) {
      if (key == "path" && item.is_string()) out.push_back(item);
      collect_paths(item, out);
    }
  } else if (value.is_array()) {
    for (const auto& item : value) collect_paths(item, out);
  }
}

// A file's bytes, and its folders, through the verbatim form, which keeps every name as it is.
bool write_exact(const fs::path& p, size_t bytes) {
#ifdef _WIN32
  fs::path folder;
  for (const auto& part : p.parent_path()) {
    folder /= part;
    if (folder.has_relative_path()) CreateDirectoryW(verbatim(folder).c_str(), nullptr);
  }
  HANDLE h = CreateFileW(verbatim(p).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::string data(bytes, 'n');
  DWORD written = 0;
  bool ok = WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) && written == bytes;
  CloseHandle(h);
  return ok;
#else
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(bytes, 'n');
  return exists_as_entry(p);
#endif
}

bool exists_exact(const fs::path& p) {
#ifdef _WIN32
  return GetFileAttributesW(verbatim(p).c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  return exists_as_entry(p);
#endif
}

// Whether the system tells an entry's real location by its own name, and not by the neighbour's
// it may read that name as; removal judges every entry by that location.
bool known_as_itself(const fs::path& p) {
#ifdef _WIN32
  HANDLE h = CreateFileW(verbatim(p).c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  wchar_t buffer[4096];
  DWORD n = GetFinalPathNameByHandleW(h, buffer, 4096, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  CloseHandle(h);
  return n > 0 && n < 4096 && std::wstring(buffer, n).ends_with(L"\\" + p.filename().wstring());
#else
  return exists_as_entry(p);
#endif
}

TEST(InvokeHostilePaths, ANameThatDoesNotConvertIsNeverOfferedNorTakenForItsTwin) {
  CanaryTree tree;
  const fs::path downloads = tree.home_host() / "Downloads";
  // A host name that is not UTF-8, or a Windows name with an unpaired surrogate; and its twin,
  // named with U+FFFD where that name cannot be spelled.
#ifdef _WIN32
  const fs::path lossy = downloads / std::wstring(L"movie\xD800.mkv");
  const fs::path inner = downloads / L"sub" / std::wstring(L"clip\xDC00.mp4");
#else
  const fs::path lossy = downloads / "movie\xFF.mkv";
  const fs::path inner = downloads / "sub" / "clip\xFE.mp4";
#endif
  const fs::path twin = downloads / fs::path(u8"movie\uFFFD.mkv");
  // Wine may store such a name as its twin's.
  if (!write_exact(lossy, 150'000) || exists_exact(twin)) {
    GTEST_SKIP() << "this file system keeps no name that does not convert apart from its twin";
  }
  ASSERT_TRUE(write_exact(twin, 7'000));
  ASSERT_TRUE(write_exact(inner, 3'000));
  ASSERT_TRUE(exists_exact(lossy) && exists_exact(twin));
#ifndef _WIN32
  // A host name holding '\\', which joined to its folder would name sub\clip.mp4.
  const fs::path slashed = downloads / "sub\\clip.mp4";
  ASSERT_TRUE(write_exact(slashed, 4'000));
  make_old(slashed);
#endif
  // Read before it is made old: reading it may mark it as used now, and then no step would offer it.
  const uint64_t lossy_sum = checksum(lossy);
  for (const auto& p : {lossy, twin}) make_old(p);
  const std::string twin_text = tree.win("~\\Downloads\\movie\xEF\xBF\xBD.mkv");
  const std::string sub_text = tree.win("~\\Downloads\\sub");

  // The explorer lists the twin at its own size and the folder with what it holds; the name that
  // does not convert is no row of its own, and the listing says it left one out.
  bool unshown = false;
  auto rows = explored(tree, tree.win("~\\Downloads"), &unshown);
  EXPECT_TRUE(unshown);
  EXPECT_EQ(rows.size(), 2u);
  ASSERT_TRUE(rows.count(twin_text));
  EXPECT_GT(rows[twin_text], 0u);
  EXPECT_LE(rows[twin_text], 7'000u);
  EXPECT_GT(rows[sub_text], 0u);

  // Nowhere in a scan is it offered: the only path spelled with U+FFFD is the twin's, and no clip
  // is offered at all. The answer says that something was left out.
  auto scan = testing::invoke_all({scan_request(1)}, tree.env());
  ASSERT_NE(answer(scan, 1), nullptr);
  EXPECT_TRUE((*answer(scan, 1))["value"].value("unshownNames", false));
  std::vector<std::string> paths;
  collect_paths((*answer(scan, 1))["value"], paths);
  for (const auto& path : paths) {
    if (path.find("\xEF\xBF\xBD") != std::string::npos) {
      EXPECT_EQ(path, twin_text);
    }
    EXPECT_EQ(path.find("clip"), std::string::npos) << path;
  }

  // The twin goes only when its own row is picked, and the folder with everything in it; the clean
  // of the twin's text once it is gone touches nothing.
  for (bool to_bin : {true, false}) {
    SCOPED_TRACE(to_bin ? "to the Recycle Bin" : "for good");
    auto lines = testing::invoke_all({clean_request({twin_text, sub_text}, {}, to_bin)}, tree.env());
    const Json* reply = answer(lines, 1);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ((*reply)["value"]["errors"], Json::array()) << reply->dump();
    EXPECT_EQ((*reply)["value"]["gonePaths"], to_bin ? Json::array() : Json({twin_text, sub_text}));
    EXPECT_FALSE(exists_exact(twin));
    EXPECT_FALSE(exists_exact(inner.parent_path()));
    EXPECT_TRUE(exists_exact(lossy));
    EXPECT_EQ(checksum(lossy), lossy_sum);
#ifndef _WIN32
    EXPECT_TRUE(exists_exact(slashed));
#endif
  }
}

// Win32 reads "report." as report and "notes " as notes, and under Wine even the verbatim form
// reaches the neighbour, so the clean refuses such names. Nothing that it refuses is offered: no
// row of the scan or the explorer, while their folder counts their bytes and its removal takes
// them exactly.
TEST(InvokeHostilePaths, NamesEndingInADotOrASpaceAreNeverOfferedAndGoOnlyWithTheirFolder) {
  CanaryTree tree;
  const fs::path batch = tree.home_host() / "Downloads" / "batch";
  const std::vector<fs::path> refused = {batch / "report.", batch / "notes ", batch / "dir." / "main.bin"};
  const std::vector<fs::path> neighbours = {batch / "report", batch / "notes", batch / "dir" / "main.bin"};
  ASSERT_TRUE(write_exact(refused[0], 30'000));
  ASSERT_TRUE(write_exact(refused[1], 20'000));
  ASSERT_TRUE(write_exact(refused[2], 40'000));
  for (const auto& p : neighbours) write(p, "canary");
  for (const auto& p : neighbours) ASSERT_TRUE(exists_exact(p)) << p;
  std::map<fs::path, uint64_t> sums;
  for (const auto& p : neighbours) sums[p] = checksum(p);
  for (const auto& p : refused) make_old(p);
  for (const auto& p : neighbours) make_old(p);
  const std::string batch_text = tree.win("~\\Downloads\\batch");
  const auto is_refused_text = [&](const std::string& path) {
    for (const char* name : {"\\report.", "\\notes ", "\\dir."}) {
      if (path.starts_with(batch_text + name)) return true;
    }
    return false;
  };

  // The explorer lists the neighbours at their own sizes and the folder with everything it holds;
  // only the folder's own listing says it left names out.
  bool unshown = true;
  auto rows = explored(tree, tree.win("~\\Downloads"), &unshown);
  EXPECT_FALSE(unshown);
  EXPECT_GE(rows[batch_text], 90'000u);
  rows = explored(tree, batch_text, &unshown);
  EXPECT_TRUE(unshown);
  const std::map<std::string, uint64_t> expected = {
      {batch_text + "\\report", 6}, {batch_text + "\\notes", 6}, {batch_text + "\\dir", 6}};
  EXPECT_EQ(rows, expected);

  // Nowhere in a scan is one of them offered, though the downloads offer their neighbours; the
  // answer says that something was left out.
  auto scan = testing::invoke_all({scan_request(1)}, tree.env());
  ASSERT_NE(answer(scan, 1), nullptr);
  EXPECT_TRUE((*answer(scan, 1))["value"].value("unshownNames", false));
  std::vector<std::string> paths;
  collect_paths((*answer(scan, 1))["value"], paths);
  EXPECT_NE(std::find(paths.begin(), paths.end(), batch_text + "\\report"), paths.end());
  for (const auto& path : paths) EXPECT_FALSE(is_refused_text(path)) << path;

  // Picked all the same, each is refused and stays, and its neighbour with it.
  const std::vector<std::string> picked = {batch_text + "\\report.", batch_text + "\\notes ", batch_text + "\\dir."};
  auto lines = testing::invoke_all({clean_request(picked, {}, false)}, tree.env());
  ASSERT_NE(answer(lines, 1), nullptr);
  std::vector<std::string> records;
  for (const auto& e : (*answer(lines, 1))["value"]["errors"]) records.push_back(e["error"]);
  EXPECT_EQ(records, std::vector<std::string>(3, kRewritten)) << answer(lines, 1)->dump();
  for (const auto& p : refused) EXPECT_TRUE(exists_exact(p)) << p;
  for (const auto& [p, sum] : sums) EXPECT_EQ(checksum(p), sum) << p;

  // Their folder goes with all of them, booked once, and nothing beside it.
  const auto canaries = tree.sums();
  const bool known = known_as_itself(refused[0]);
  lines = testing::invoke_all({clean_request({batch_text}, {}, false)}, tree.env());
  const Json* reply = answer(lines, 1);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(tree.sums(), canaries);
  if (!known) {
    // Wine tells the real location of such a name as its neighbour's. The files go all the same,
    // each as itself, but a folder of such a name beside its neighbour would have everything
    // inside it told as lying in that neighbour, so the walk leaves it: the folder stays, and the
    // clean says so and books only what went, rather than claim it all went.
    const Json& errors = (*reply)["value"]["errors"];
    ASSERT_EQ(errors.size(), 1u) << reply->dump();
    EXPECT_EQ(errors[0]["path"], batch_text);
    EXPECT_FALSE(exists_exact(refused[0]));
    EXPECT_FALSE(exists_exact(refused[1]));
    EXPECT_TRUE(exists_exact(refused[2]));
    const uint64_t reclaimed = (*reply)["value"]["reclaimedBytes"];
    EXPECT_GE(reclaimed, 50'000u);
    EXPECT_LE(reclaimed, 50'018u);
    EXPECT_EQ(errors[0].value("freedBytes", uint64_t{0}), reclaimed);
    GTEST_SKIP() << "this host tells the location of a name ending in a dot as its neighbour's, so no walk enters "
                    "a folder of such a name beside its neighbour";
  }
  EXPECT_EQ((*reply)["value"]["errors"], Json::array()) << reply->dump();
  EXPECT_GE((*reply)["value"]["reclaimedBytes"].get<uint64_t>(), 90'000u);
  EXPECT_LE((*reply)["value"]["reclaimedBytes"].get<uint64_t>(), 90'018u);
  EXPECT_FALSE(exists_exact(batch));
}

// A cache folder holding files whose names end in a dot or a space: the clean takes the folder
// with every file in it, each as itself and booked, and answers no error; every canary stays.
TEST(InvokeHostilePaths, ACacheFolderGoesWithItsFilesWhoseNamesEndInADotOrASpace) {
  CanaryTree tree;
  const fs::path cache = tree.home_host() / "AppData/Local/Temp/build-cache";
  ASSERT_TRUE(write_exact(cache / "trail.", 30'000));
  ASSERT_TRUE(write_exact(cache / "trail ", 20'000));
  ASSERT_TRUE(write_exact(cache / "index.bin", 10'000));
  auto before = tree.sums();

  auto lines = testing::invoke_all({clean_request({tree.win("~\\AppData\\Local\\Temp\\build-cache")}, {}, false)},
                                   tree.env());

  const Json* reply = answer(lines, 1);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ((*reply)["value"]["errors"], Json::array()) << reply->dump();
  const uint64_t reclaimed = (*reply)["value"]["reclaimedBytes"];
  EXPECT_GE(reclaimed, 60'000u);
  EXPECT_LE(reclaimed, 60'000u + 3 * 4096u);
  for (const char* name : {"trail.", "trail ", "index.bin"}) EXPECT_FALSE(exists_exact(cache / name)) << name;
  EXPECT_FALSE(exists_exact(cache));
  EXPECT_EQ(tree.sums(), before);
}

// The Recycle Bin is handed a path only when it reads that path as the very entry that was judged:
// a file reached through a link to a folder whose name ends in a dot never takes its neighbour in
// the folder Win32 would read instead, and a name ending in a dot goes to the bin as itself or not
// at all.
TEST(InvokeHostilePaths, TheRecycleBinTakesOnlyTheEntryThatWasJudged) {
  CanaryTree tree;
  const fs::path downloads = tree.home_host() / "Downloads";
  ASSERT_TRUE(write_exact(downloads / "dir." / "old.bin", 5'000));
  ASSERT_TRUE(write_exact(downloads / "later.", 5'000));
  write(downloads / "dir" / "old.bin", "canary");
  write(downloads / "later", "canary");
  const std::map<fs::path, uint64_t> canaries = {
      {downloads / "dir" / "old.bin", checksum(downloads / "dir" / "old.bin")},
      {downloads / "later", checksum(downloads / "later")}};
#ifdef _WIN32
  // Named in the verbatim form, or Wine would take the host name of "dir".
  const bool linked = tree.host_links.make(verbatim(downloads / "dir."), downloads / "link");
#else
  const bool linked = make_link(downloads / "dir.", downloads / "link", true);
#endif
  std::vector<std::string> paths = {tree.win("~\\Downloads\\later.")};
  if (linked) paths.push_back(tree.win("~\\Downloads\\link\\old.bin"));

  auto lines = testing::invoke_all({clean_request(paths, {}, true)}, tree.env());

  const Json* reply = answer(lines, 1);
  ASSERT_NE(reply, nullptr);
  std::map<std::string, std::string> records;
  for (const auto& e : (*reply)["value"]["errors"]) records[e["path"]] = e["error"];
  for (const auto& [p, sum] : canaries) EXPECT_EQ(checksum(p), sum) << p;
  // Each went to the bin, or stayed with a record that says it cannot go there.
  const std::map<std::string, fs::path> entries = {{paths[0], downloads / "later."},
                                                   {paths.back(), downloads / "dir." / "old.bin"}};
  for (const auto& [path, entry] : entries) {
    if (records.count(path)) {
      EXPECT_TRUE(records[path].starts_with("Couldn't move this to the Recycle Bin (") || records[path] == kRewritten)
          << records[path];
      EXPECT_TRUE(exists_exact(entry)) << path;
    } else {
      EXPECT_FALSE(exists_exact(entry)) << path;
    }
  }
}

// Cancels the scan the tool runs as request 1, reads until the scan has answered and ends the tool;
// the time from the cancel to that answer.
std::chrono::steady_clock::duration cancel_and_finish(testing::InvokeProcess& tool, std::vector<Json>& lines) {
  auto cancelled_at = std::chrono::steady_clock::now();
  tool.send({{"id", 2}, {"cmd", "cancel_scan"}, {"args", Json::object()}});
  for (auto line = tool.next(); line; line = tool.next()) {
    lines.push_back(*line);
    if (answer(lines, 1)) break;
  }
  auto took = std::chrono::steady_clock::now() - cancelled_at;
  tool.close_input();
  EXPECT_EQ(tool.finish(lines), 0);
  return took;
}

#ifndef _WIN32
// A repository whose configuration and hooks name a program at every turn, run by a session whose
// environment and own git configuration do the same: a scan lists its refs and a clean removes
// them, and not one of those programs starts.
TEST(InvokeHostilePrograms, GitRunsNothingTheRepositoryOrTheSessionNames) {
  CanaryTree tree;
  const fs::path repo = tree.home_host() / "Development/shop";
  testing::rewritten_repo(repo);
  testing::add_stash_entries(repo, 1);
  testing::git(repo, {"reflog", "expire", "--expire=now", "--all"});
  const fs::path ran = tree.root.path() / "ran.log";
  auto program = [&](const std::string& name) {
    fs::path path = tree.root.path() / "programs" / name;
    write(path, "#!/bin/sh\necho '" + name + "' >> '" + ran.string() + "'\n");
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  };
  for (const char* hook : {"reference-transaction", "pre-auto-gc", "post-rewrite", "post-index-change", "post-checkout",
                           "pre-commit", "post-update", "push-to-checkout"}) {
    program(std::string("hooks/") + hook);
    fs::copy_file(program(std::string("own-hooks/") + hook), repo / ".git/hooks" / hook,
                  fs::copy_options::overwrite_existing);
  }
  write(repo / ".gitattributes", "* filter=x diff=x\n");
  const std::vector<std::pair<std::string, std::string>> settings = {
      {"core.hooksPath", (tree.root.path() / "programs/hooks").string()},
      {"core.fsmonitor", program("fsmonitor")},
      {"core.pager", program("pager")},
      {"pager.stash", program("stash-pager")},
      {"core.editor", program("editor")},
      {"sequence.editor", program("sequence-editor")},
      {"core.askPass", program("askpass")},
      {"credential.helper", "!" + program("credential")},
      {"core.sshCommand", program("ssh")},
      {"core.alternateRefsCommand", program("alternate-refs")},
      {"log.showSignature", "true"},
      {"gpg.program", program("gpg")},
      {"diff.external", program("external-diff")},
      {"diff.x.textconv", program("textconv")},
      {"filter.x.clean", program("filter-clean")},
      {"filter.x.smudge", program("filter-smudge")},
      {"filter.x.process", program("filter-process")},
      {"protocol.allow", "always"},
      {"gc.auto", "1"},
      {"gc.autoPackLimit", "1"},
      {"gc.autoDetach", "false"},
  };
  // Set last: from here on every git this test runs would start them too.
  for (const auto& [key, value] : settings) testing::git(repo, {"config", key, value});
  const fs::path session = tree.root.path() / "session";
  write(session / ".gitconfig", "[core]\n\thooksPath = " + (tree.root.path() / "programs/hooks").string() +
                                    "\n\tfsmonitor = " + program("global-fsmonitor") + "\n");
  EnvChanges env = tree.env();
  env["HOME"] = session.string();
  env["XDG_CONFIG_HOME"] = session.string();
  env["GIT_EXTERNAL_DIFF"] = program("env-external-diff");
  env["GIT_PAGER"] = program("env-pager");
  env["GIT_EDITOR"] = program("env-editor");
  env["GIT_ASKPASS"] = program("env-askpass");
  env["SSH_ASKPASS"] = program("env-ssh-askpass");
  env["GIT_SSH_COMMAND"] = program("env-ssh");
  env["GIT_CONFIG_COUNT"] = "1";
  env["GIT_CONFIG_KEY_0"] = "core.fsmonitor";
  env["GIT_CONFIG_VALUE_0"] = program("env-fsmonitor");
  env["GIT_CONFIG_PARAMETERS"] = "'core.pager'='" + program("env-parameters-pager") + "'";
  const std::string item = "gitrefs://" + tree.win("~\\Development\\shop");
  auto before = tree.sums();

  Json clean = clean_request({item}, {}, false);
  clean["id"] = 2;

  auto lines = testing::invoke_answered({scan_request(1), clean}, env);

  std::string started;
  if (std::ifstream log(ran); log) started.assign(std::istreambuf_iterator<char>(log), {});
  EXPECT_EQ(started, "");
  ASSERT_NE(answer(lines, 1), nullptr);
  std::vector<std::string> listed;
  for (const auto& found : (*answer(lines, 1))["value"]["gitRefs"]["items"]) listed.push_back(found["path"]);
  EXPECT_EQ(listed, std::vector<std::string>{item});
  ASSERT_NE(answer(lines, 2), nullptr);
  EXPECT_EQ((*answer(lines, 2))["value"]["errors"], Json::array());
  EXPECT_EQ(tree.sums(), before);
  EXPECT_EQ(testing::git(repo, {"-c", "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null", "for-each-ref",
                                "refs/original"}),
            "");
}

// Outside programs that never end, at every place a scan starts one: once some of them run, a
// cancel ends each of them and the scan answers "cancelled" long before any of their time-outs
// (30 s and more). Each tells a FIFO its name and process id as it starts.
TEST(InvokeHostilePrograms, ACancelledScanEndsTheOutsideProgramsItWaitsFor) {
  CanaryTree tree;
  testing::rewritten_repo(tree.home_host() / "Development/shop");
  fs::create_directories(tree.home_host() / ".rustup/toolchains/stable-x86_64-pc-windows-msvc");
  const fs::path fifo = tree.root.path() / "started";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Read and write, so the reader never sees an end and no starting program waits for a reader.
  int started = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(started, 0);
  const fs::path tools = tree.root.path() / "tools";
  for (const fs::path& program : {tools / "git", tools / "rustup", tree.host("Windows/System32/tasklist.exe"),
                                  tree.host("Windows/System32/vssadmin.exe"),
                                  tree.host("Windows/System32/WindowsPowerShell/v1.0/powershell.exe")}) {
    write(program,
          "#!/bin/sh\necho \"" + program.filename().string() + " $$\" > '" + fifo.string() + "'\nexec sleep 600\n");
    fs::permissions(program, fs::perms::owner_all);
  }
  EnvChanges env = tree.env();
  const char* path = std::getenv("PATH");
  env["PATH"] = tools.string() + ":" + (path ? path : "/usr/bin:/bin");
  auto before = tree.sums();
  std::map<std::string, pid_t> running;
  std::string pending;
  // Every line the FIFO holds now, waiting up to `wait_ms` for the first.
  auto read_started = [&](int wait_ms) {
    struct pollfd ready = {started, POLLIN, 0};
    if (::poll(&ready, 1, wait_ms) <= 0) return;
    char buffer[512];
    for (ssize_t n; (n = ::read(started, buffer, sizeof buffer)) > 0;) pending.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      std::string line = pending.substr(0, end);
      running[line.substr(0, line.find(' '))] = std::stoi(line.substr(line.find(' ') + 1));
    }
  };

  testing::InvokeProcess tool(env);
  Json scan = scan_request(1);
  scan["args"]["scanSnapshots"] = true;
  tool.send(scan);
  for (int i = 0; i < 100 && running.size() < 3; ++i) read_started(1000);
  ASSERT_GE(running.size(), 3u) << "the scan started too few of the outside programs";
  std::vector<Json> lines;
  EXPECT_LT(cancel_and_finish(tool, lines), std::chrono::seconds(10));
  ASSERT_NE(answer(lines, 1), nullptr);
  EXPECT_EQ(*answer(lines, 1), (Json{{"id", 1}, {"ok", false}, {"error", "cancelled"}}));
  read_started(0);
  ::close(started);
  for (const auto& [name, pid] : running) {
    EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << name << " still runs";
  }
  EXPECT_EQ(tree.sums(), before);
}

// A registry.json whose Run list holds an array nested far past the limit: removing a startup
// entry answers that the list could not be opened and leaves the file byte for byte as it was.
TEST(InvokeHostileFiles, ARegistryFileNestedPastTheLimitIsRefusedAndKept) {
  CanaryTree tree;
  const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  {
    testing::HostRegistry registry((tree.root.path() / "data").string());
    registry.set(run, testing::reg_sz("KelpaTestDead", tree.home() + "\\Gone\\app.exe"));
  }
  const fs::path file = tree.root.path() / "data/com.kelpa.app/registry.json";
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  in.close();
  size_t list = text.find('[');
  ASSERT_NE(list, std::string::npos) << text;
  text.insert(list + 1, std::string(100'000, '[') + std::string(100'000, ']') + ",");
  write(file, text);
  const uint64_t sum = checksum(file);

  auto lines = testing::invoke_all({clean_request({"startup-reg://Run/KelpaTestDead"}, {}, true)}, tree.env());

  const Json* reply = answer(lines, 1);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ((*reply)["value"]["errors"],
            Json::array({{{"path", "startup-reg://Run/KelpaTestDead"},
                          {"error", "Couldn't open the startup list. Nothing was changed."}}}));
  EXPECT_EQ(checksum(file), sum);
}

// A folder-size cache, fresh by its times, whose rows of the user's Docs name another user's diary
// and a climb out of the folder: the file is dropped whole and Docs is listed as it is.
TEST(InvokeHostileFiles, ForgedFolderSizeCacheRowsAreNeverServed) {
  CanaryTree tree;
  const fs::path folder = tree.root.path() / "data/com.kelpa.app";
  const std::string docs = tree.win("~\\Docs");
  const Json rows = Json::array({{{"n", "report.txt"}, {"s", 1}},
                                 {{"n", "..\\..\\bob"}, {"s", 5}, {"d", true}},
                                 {{"n", tree.win("~bob\\diary.txt")}, {"s", 3}}});
  const Json entry = {{"sz", 9}, {"at", static_cast<uint64_t>(std::time(nullptr))}, {"mt", 0}, {"ch", rows}};
  write(folder / "prescan_config.json", R"({"prescanEnabled": true})");
  write(folder / "prescan_cache.json", Json{{"dirs", {{docs, entry}}}}.dump());
  auto before = tree.sums();

  auto lines = testing::invoke_all({{{"id", 1}, {"cmd", "explore_path"}, {"args", {{"path", docs}}}}}, tree.env());

  ASSERT_NE(answer(lines, 1), nullptr);
  const Json& value = (*answer(lines, 1))["value"];
  EXPECT_EQ(value["fromCache"], false) << value.dump();
  std::vector<std::string> names;
  for (const auto& row : value["entries"]) names.push_back(row["name"]);
  EXPECT_EQ(names, std::vector<std::string>{"report.txt"});
  EXPECT_EQ(tree.sums(), before);
}

// Settings files nested past the limit are read as damaged ones: the defaults answer, and the
// files stay as they were.
TEST(InvokeHostileFiles, SettingsFilesNestedPastTheLimitStayAsTheyWere) {
  CanaryTree tree;
  const fs::path folder = tree.root.path() / "data/com.kelpa.app";
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  for (const char* name : {"monitor_config.json", "scan_volumes.json", "prescan_config.json", "prescan_cache.json"}) {
    write(folder / name, R"({"keepPaths":)" + deep + "}");
  }
  std::map<std::string, uint64_t> before;
  for (const auto& e : fs::directory_iterator(folder)) before[e.path().filename().string()] = checksum(e.path());

  auto lines = testing::invoke_all({{{"id", 1}, {"cmd", "get_monitor_config"}, {"args", Json::object()}},
                                    {{"id", 2}, {"cmd", "get_prescan_status"}, {"args", Json::object()}}},
                                   tree.env());

  ASSERT_NE(answer(lines, 1), nullptr);
  EXPECT_EQ((*answer(lines, 1))["value"]["keepPaths"], Json::array()) << answer(lines, 1)->dump();
  ASSERT_NE(answer(lines, 2), nullptr);
  std::map<std::string, uint64_t> after;
  for (const auto& e : fs::directory_iterator(folder)) after[e.path().filename().string()] = checksum(e.path());
  // The user's settings are kept beside themselves, untouched; the cache holds no choice of theirs.
  std::map<std::string, uint64_t> expected;
  for (const auto& [name, sum] : before) expected[name == "prescan_cache.json" ? name : name + ".unreadable"] = sum;
  EXPECT_EQ(after, expected);
}
#endif

// A process that holds Ollama's port and sends one byte a second: the scan answers, at once when
// it is cancelled while the exchange runs, and otherwise once the exchange's deadline has passed.
TEST(InvokeHostileExchanges, AServerSendingOneByteASecondHoldsNoScan) {
#ifndef KELPA_TEST_SEAMS
  GTEST_SKIP() << "only a test build lets kelpa-invoke talk to a server of the test's own";
#endif
  CanaryTree tree;
  std::promise<void> asked;
  std::once_flag once;
  testing::LoopbackServer server([&](auto&, auto&, auto&) {
    std::call_once(once, [&] { asked.set_value(); });
    return testing::ServerAction::trickle(200, R"({"models":[]})" + std::string(200, ' '));
  });
  EnvChanges env = tree.env();
  env["KELPA_TEST_OLLAMA_PORT"] = std::to_string(server.port());
  env["OLLAMA_MODELS"] = std::nullopt;
  auto before = tree.sums();

  testing::InvokeProcess tool(env);
  tool.send(scan_request(1));
  ASSERT_EQ(asked.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  std::vector<Json> lines;
  // The exchange's own deadline is 3 s: the scan ended before it, so the cancel ended it.
  EXPECT_LT(cancel_and_finish(tool, lines), std::chrono::seconds(2));
  ASSERT_NE(answer(lines, 1), nullptr);
  ASSERT_NE(answer(lines, 2), nullptr);

  lines = testing::invoke_all({scan_request(3)}, env);
  ASSERT_NE(answer(lines, 3), nullptr);
  for (const auto& item : (*answer(lines, 3))["value"]["aiAppJunk"]["items"]) {
    EXPECT_NE(item["categoryName"], "Ollama Backup Copies");
  }
  EXPECT_EQ(tree.sums(), before);
}

// A clean of a backup copy against the same server gives up at the exchange's deadline, and the
// clean queued behind it is answered.
TEST(InvokeHostileExchanges, AServerSendingOneByteASecondHoldsNoClean) {
#ifndef KELPA_TEST_SEAMS
  GTEST_SKIP() << "only a test build lets kelpa-invoke talk to a server of the test's own";
#endif
  CanaryTree tree;
  testing::LoopbackServer server(
      [](auto&, auto&, auto&) { return testing::ServerAction::trickle(200, std::string(200, ' ')); });
  EnvChanges env = tree.env();
  env["KELPA_TEST_OLLAMA_PORT"] = std::to_string(server.port());
  Json after = clean_request({tree.win("~\\AppData\\Local\\Temp\\other\\junk.bin")}, {}, false);
  after["id"] = 2;
  auto before = tree.sums();

  auto lines = testing::invoke_all(
      {clean_request({"ollama://backup/sha256:" + std::string(64, 'a')}, {}, false), after}, env);

  ASSERT_NE(answer(lines, 1), nullptr);
  EXPECT_EQ((*answer(lines, 1))["value"]["errors"][0]["error"],
            "Ollama isn't running. Start Ollama, then clean again.");
  ASSERT_NE(answer(lines, 2), nullptr);
  EXPECT_EQ((*answer(lines, 2))["value"]["errors"], Json::array());
  EXPECT_EQ(tree.sums(), before);
}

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

#ifdef _WIN32
// A move to a Recycle Bin that cannot take the file: its folder is no folder at all (Wine's bin is
// the freedesktop trash under XDG_DATA_HOME; the Linux stand-in then takes the volume's own trash,
// as the freedesktop rules say). Asked without questions, the shell deletes for good what it cannot
// recycle and answers success; the file stays, the move fails and nothing is counted. And a file
// another program holds without sharing is told in the words a removal for good uses.
TEST(InvokeHostilePaths, AMoveTheRecycleBinCannotTakeLeavesTheFile) {
  const std::string in_use = "In use by another app. Quit that app, then clean again.";
  struct Case {
    const char* name;
    bool bin_unusable;
    bool held_open;
    std::string error;  // "" for any Recycle Bin failure text
  };
  const std::vector<Case> cases = {{"a bin folder that cannot be made", true, false, ""},
                                   {"a file held open without sharing", false, true, in_use}};
  for (const auto& c : cases) {
    CanaryTree tree;
    const fs::path video = tree.home_host() / "Videos/holiday.mp4";
    const std::string content(250000, 'v');
    write(video, content);
    EnvChanges env = tree.env();
    if (c.bin_unusable) env["XDG_DATA_HOME"] = "/dev/null";
    HANDLE held = c.held_open
                      ? CreateFileW(video.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                      : INVALID_HANDLE_VALUE;
    ASSERT_EQ(c.held_open, held != INVALID_HANDLE_VALUE) << c.name;
    auto before = tree.sums();

    auto lines = testing::invoke_all({clean_request({tree.win("~\\Videos\\holiday.mp4")}, {}, true)}, env);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);

    ASSERT_NE(answer(lines, 1), nullptr) << c.name;
    const Json& value = (*answer(lines, 1))["value"];
    EXPECT_EQ(value["trashedBytes"], 0) << c.name;
    ASSERT_EQ(value["errors"].size(), 1u) << value.dump();
    const std::string error = value["errors"][0]["error"];
    if (c.error.empty()) {
      EXPECT_TRUE(error.starts_with("Couldn't move this to the Recycle Bin (")) << error;
    } else {
      EXPECT_EQ(error, c.error) << c.name;
    }
    std::ifstream kept(video, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), content) << c.name;
    EXPECT_EQ(tree.sums(), before) << c.name;
  }
}
#endif

#ifdef _WIN32
// Wine's shell empties only the files at the top of the Recycle Bin, and answers S_OK: a folder
// and a read-only file stay in it. Emptying, alone or as the clean's Recycle Bin row, says what
// went and what is still there, books only what went (the event that tells the page carries it)
// and counts nothing of what stayed; nothing outside the bin is touched.
TEST(InvokeHostilePaths, WhatEmptyingLeavesInTheRecycleBinIsToldAndNotFreed) {
  CanaryTree tree;
  // A bin of the test's own: Wine's is the freedesktop trash under XDG_DATA_HOME.
  const std::string data = testing::wine_host_name(tree.root.path() / "own-bin");
  if (data.empty()) GTEST_SKIP() << "not under Wine: the machine's one Recycle Bin is not the test's to empty";
  fs::create_directories(tree.root.path() / "own-bin");
  EnvChanges env = tree.env();
  env["XDG_DATA_HOME"] = data;
  const fs::path downloads = tree.home_host() / "Downloads";
  write(downloads / "album/track.flac", std::string(40'000, 'a'));
  write(downloads / "locked.pdf", std::string(30'000, 'l'));
  write(downloads / "plain.zip", std::string(20'000, 'p'));
  fs::permissions(downloads / "locked.pdf", fs::perms::all, fs::perm_options::remove);
  fs::permissions(downloads / "locked.pdf", fs::perms::owner_read, fs::perm_options::add);
  const std::vector<std::string> moved = {tree.win("~\\Downloads\\album"), tree.win("~\\Downloads\\locked.pdf"),
                                          tree.win("~\\Downloads\\plain.zip")};
  auto before = tree.sums();
  auto lines = testing::invoke_all({clean_request(moved, {}, true)}, env);
  ASSERT_NE(answer(lines, 1), nullptr);
  ASSERT_EQ((*answer(lines, 1))["value"]["errors"], Json::array()) << answer(lines, 1)->dump();
  const fs::path files = tree.root.path() / "own-bin/Trash/files";
  ASSERT_TRUE(exists_as_entry(files / "album") && exists_as_entry(files / "locked.pdf"));

  lines = testing::invoke_all({{{"id", 2}, {"cmd", "empty_trash"}, {"args", Json::object()}}}, env);
  const std::string left =
      "The Recycle Bin could not be emptied completely: 2 items are still in it. Nothing else was touched.";
  ASSERT_NE(answer(lines, 2), nullptr);
  std::vector<Json> emptied;
  for (const auto& line : lines) {
    if (line.value("event", "") == "trash-emptied") emptied.push_back(line["payload"]);
  }
  ASSERT_EQ(emptied.size(), 1u);
  // Wine's bin counts what it holds in its own measure: the freed bytes are what it no longer holds.
  const uint64_t freed = emptied[0].get<uint64_t>();
  EXPECT_GE(freed, 20'000u);
  EXPECT_EQ(*answer(lines, 2), (Json{{"id", 2},
                                     {"ok", false},
                                     {"error", "The Recycle Bin was emptied only in part: " + byte_text(freed) +
                                                   " was freed, and 2 items are still in it. Nothing else was "
                                                   "touched."}}));
  EXPECT_FALSE(exists_as_entry(files / "plain.zip"));
  EXPECT_TRUE(exists_as_entry(files / "album/track.flac"));
  EXPECT_TRUE(exists_as_entry(files / "locked.pdf"));

  lines = testing::invoke_all({clean_request({"recyclebin://all"}, {}, false)}, env);
  ASSERT_NE(answer(lines, 1), nullptr);
  const Json& value = (*answer(lines, 1))["value"];
  EXPECT_EQ(value["errors"], Json::array({{{"path", "recyclebin://all"}, {"error", left}}})) << value.dump();
  EXPECT_EQ(value["reclaimedBytes"], 0u);
  EXPECT_EQ(tree.sums(), before);
  // Left writable, so the tree can go.
  fs::permissions(files / "locked.pdf", fs::perms::owner_write, fs::perm_options::add);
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

#ifndef _WIN32
// A repository with a backup ref from an old rewrite, a branch deleted by mistake, a commit dropped
// by "reset --hard" and a stash whose log went missing: the scan offers the backup ref alone, and
// the clean takes it and nothing that a reflog or the stash still reaches.
TEST(InvokeHostileRepositories, LeftoverRefsTakeNoRecoverableWork) {
  CanaryTree tree;
  const fs::path repo = tree.home_host() / "Development/shop";
  testing::old_rewrite_repo(repo);
  testing::git(repo, {"update-ref", "-d", "refs/original/refs/heads/side"});
  const testing::RecoverableWork work = testing::recoverable_work(repo);
  const std::string stash = testing::stash_without_log(repo);
  const std::string reflog = testing::git(repo, {"reflog", "--format=%H %gs"});
  const std::string item = "gitrefs://" + tree.win("~\\Development\\shop");
  auto before = tree.sums();

  auto scanned = testing::invoke_answered({scan_request(1)}, tree.env());
  auto lines = testing::invoke_answered({clean_request({item}, {}, false)}, tree.env());

  ASSERT_NE(answer(scanned, 1), nullptr);
  const Json& items = (*answer(scanned, 1))["value"]["gitRefs"]["items"];
  ASSERT_EQ(items.size(), 1u) << items.dump();
  EXPECT_EQ(items[0]["categoryName"], "shop \u2014 1 dead ref");
  EXPECT_EQ(items[0]["subItems"].size(), 1u) << items.dump();
  EXPECT_EQ(items[0]["subItems"][0]["name"], "refs/original/refs/heads/main");
  ASSERT_NE(answer(lines, 1), nullptr);
  EXPECT_EQ((*answer(lines, 1))["value"]["errors"], Json::array());
  EXPECT_EQ(testing::git(repo, {"for-each-ref", "--format=%(refname)", "refs/original"}), "");
  for (const std::string& canary : {work.deleted_branch, work.reset_away, stash, stash + "^2"}) {
    testing::git(repo, {"cat-file", "-e", canary + "^{tree}"});
  }
  EXPECT_EQ(testing::git(repo, {"rev-parse", "refs/stash"}), stash);
  EXPECT_EQ(testing::git(repo, {"reflog", "--format=%H %gs"}), reflog);
  testing::git(repo, {"fsck", "--no-progress", "--strict"});
  EXPECT_EQ(tree.sums(), before);
}

// A repository's leftover refs piped to the tool, as a script would, with a git whose garbage
// collection never ends: whether the input ends right after the request or while gc runs, the refs
// are removed, gc is ended at once (or never starts), and the clean answers within a second that
// git will reclaim the space later.
TEST(InvokeHostilePrograms, TheEndOfInputRemovesTheRefsAndEndsOnlyAStuckGitGc) {
  const struct {
    const char* when;
    bool after_gc_starts;
  } cases[] = {{"input closed after the request", false}, {"input closed while gc runs", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    CanaryTree tree;
    const fs::path repo = tree.home_host() / "Development/shop";
    testing::backup_refs_repo(repo);
    testing::StuckGit git(tree.root.path() / "gc-started");
    ASSERT_TRUE(git.ready());
    const fs::path tools = tree.root.path() / "tools";
    write(tools / "git", "#!/bin/sh\n" + git.script());
    fs::permissions(tools / "git", fs::perms::owner_all);
    EnvChanges env = tree.env();
    const char* path = std::getenv("PATH");
    env["PATH"] = tools.string() + ":" + (path ? path : "/usr/bin:/bin");
    const std::string repository = tree.win("~\\Development\\shop");
    auto before = tree.sums();

    testing::InvokeProcess tool(env);
    tool.send(clean_request({"gitrefs://" + repository}, {}, false));
    pid_t gc = 0;
    if (c.after_gc_starts) {
      gc = git.wait_started();
      ASSERT_NE(gc, 0) << "git gc never started";
    }
    const auto closed_at = std::chrono::steady_clock::now();
    tool.close_input();
    std::vector<Json> lines;
    while (!answer(lines, 1)) {
      auto line = tool.next();
      if (!line) break;
      lines.push_back(*line);
    }
    if (c.after_gc_starts) {
      EXPECT_LT(std::chrono::steady_clock::now() - closed_at, std::chrono::seconds(1));
    }
    EXPECT_EQ(tool.finish(lines), 0);

    ASSERT_NE(answer(lines, 1), nullptr);
    // What the refs' own files held may be booked beside the note: only the note is asked for.
    const Json& errors = (*answer(lines, 1))["value"]["errors"];
    ASSERT_EQ(errors.size(), 1u) << errors.dump();
    EXPECT_EQ(errors[0]["path"], "gitrefs://" + repository);
    EXPECT_EQ(errors[0]["error"],
              "Its leftover refs were removed, but Kelpa was closing, so git's clean-up after them was stopped. git "
              "will reclaim the space itself later.");
    EXPECT_EQ(testing::git(repo, {"for-each-ref", "--format=%(refname)", "refs/original"}), "");
    if (!gc) gc = git.wait_started(0);
    if (gc) {
      EXPECT_TRUE(testing::StuckGit::gone(gc)) << "git gc still runs";
    }
    EXPECT_EQ(tree.sums(), before);
  }
}
// An auto-clean run still going when the input ends stops as at a quit: here it waits on a
// tasklist that never ends, which the end of input ends at once, and the tool exits well before
// the minute tasklist is otherwise given, with nothing removed.
TEST(InvokeHostilePrograms, TheEndOfInputStopsAnAutoCleanRunThatIsStillGoing) {
  CanaryTree tree;
  write(tree.home_host() / "AppData/Local/Temp/junk.tmp", "junk");
  testing::StuckGit tasklist(tree.root.path() / "tasklist-started");
  ASSERT_TRUE(tasklist.ready());
  const fs::path program = tree.host("Windows/System32/tasklist.exe");
  write(program, "#!/bin/sh\n" + tasklist.stuck() + "\n");
  fs::permissions(program, fs::perms::owner_all);
  auto before = tree.sums();

  testing::InvokeProcess tool(auto_clean_env(tree));
  tool.send({{"id", 1}, {"cmd", "run_auto_clean_now"}, {"args", Json::object()}});
  const pid_t stuck = tasklist.wait_started();
  ASSERT_NE(stuck, 0) << "tasklist never started";
  const auto closed_at = std::chrono::steady_clock::now();
  tool.close_input();
  std::vector<Json> lines;
  EXPECT_EQ(tool.finish(lines), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - closed_at, std::chrono::seconds(45));

  EXPECT_TRUE(testing::StuckGit::gone(stuck)) << "tasklist still runs";
  EXPECT_TRUE(fs::exists(tree.home_host() / "AppData/Local/Temp/junk.tmp"));
  EXPECT_EQ(tree.sums(), before);
}

// The calling thread kept to one CPU while this lives, so a process started meanwhile and every
// thread it makes stay there; the thread's own CPUs are back afterwards.
class OnOneCpu {
 public:
  explicit OnOneCpu(int cpu) {
    pthread_getaffinity_np(pthread_self(), sizeof before_, &before_);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
  }
  ~OnOneCpu() { pthread_setaffinity_np(pthread_self(), sizeof before_, &before_); }
  OnOneCpu(const OnOneCpu&) = delete;
  OnOneCpu& operator=(const OnOneCpu&) = delete;

 private:
  cpu_set_t before_;
};

// A thread of normal priority that keeps one CPU busy while this lives: a thread of the idle class
// on that CPU then gets next to none of it, as on a loaded machine.
class BusyCpu {
 public:
  explicit BusyCpu(int cpu)
      : thread_([this, cpu] {
          OnOneCpu here(cpu);
          while (!done_.load(std::memory_order_relaxed)) {
          }
        }) {}
  ~BusyCpu() {
    done_.store(true);
    thread_.join();
  }
  BusyCpu(const BusyCpu&) = delete;
  BusyCpu& operator=(const BusyCpu&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// An auto-clean run inside a large cache folder when the input ends, on a CPU that another thread
// keeps busy, where the run's idle-class thread gets next to no time: it stops between two entries
// of that folder rather than going through the rest of it at that pace, so the tool exits at once.
// What went of the folder is booked, byte for byte, and the folder is not listed as removed while
// part of it is still there; no canary is touched.
TEST(InvokeHostilePrograms, TheEndOfInputStopsAnAutoCleanRunInsideTheFolderItIsRemoving) {
  CanaryTree tree;
  const fs::path temp = tree.home_host() / "AppData/Local/Temp";
  const fs::path cache = temp / "big";
  std::map<fs::path, uint64_t> sizes;
  for (int folder = 0; folder < 40; ++folder) {
    const fs::path inside = cache / ("d" + std::to_string(folder));
    fs::create_directories(inside);
    for (int file = 0; file < 1000; ++file) {
      const fs::path path = inside / ("f" + std::to_string(file));
      std::ofstream(path, std::ios::binary) << std::string(100 + file, 'x');
      struct stat st;
      ASSERT_EQ(::lstat(path.c_str(), &st), 0);
      sizes[path] = std::min(static_cast<uint64_t>(st.st_blocks) * 512, static_cast<uint64_t>(st.st_size));
    }
  }
  make_old_tree(temp);
  auto before = tree.sums();
  const std::string cache_path = tree.win("~\\AppData\\Local\\Temp\\big");
  cpu_set_t mine;
  ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof mine, &mine), 0);
  int cpu = 0;
  while (!CPU_ISSET(cpu, &mine)) ++cpu;

  std::optional<testing::InvokeProcess> tool;
  {
    OnOneCpu pinned(cpu);
    tool.emplace(auto_clean_env(tree));
  }
  tool->send({{"id", 1}, {"cmd", "run_auto_clean_now"}, {"args", Json::object()}});
  std::vector<Json> lines;
  bool reached = false;
  while (!reached) {
    auto line = tool->next();
    if (!line) break;
    lines.push_back(*line);
    if (line->value("event", "") == "auto-clean-finished") break;
    if (line->value("event", "") != "clean-progress") continue;
    reached = (*line)["payload"]["path"].get<std::string>().starts_with(cache_path + "\\");
  }
  ASSERT_TRUE(reached) << "the run ended before it was seen removing inside the cache folder";
  std::chrono::steady_clock::duration took;
  {
    BusyCpu busy(cpu);
    const auto closed_at = std::chrono::steady_clock::now();
    tool->close_input();
    EXPECT_EQ(tool->finish(lines), 0);
    took = std::chrono::steady_clock::now() - closed_at;
  }
  // Tens of milliseconds where the quit may raise the run's thread out of the idle class (Linux with
  // the right to raise a priority; Windows, whose scheduler starves no thread for long); some
  // seconds where it may not, as the run still books what went at that class. Going through the
  // rest of the folder took minutes.
  EXPECT_LT(took, std::chrono::seconds(15));

  uint64_t gone = 0;
  size_t left = 0;
  for (const auto& [path, size] : sizes) {
    if (exists_as_entry(path)) {
      ++left;
    } else {
      gone += size;
    }
  }
  std::ifstream in(monitor_config_file(tree));
  Json stored = Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_EQ(stored["lastAutoCleanBytes"], gone);
  for (const auto& run : stored.value("autoCleanRuns", Json::array())) {
    for (const auto& path : run["paths"]) {
      if (left > 0) {
        EXPECT_NE(path, cache_path) << left << " files of it are still there";
      }
    }
  }
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const Json& l) { return l.value("event", "") == "auto-clean-finished"; }),
            1);
  EXPECT_EQ(tree.sums(), before);
}
#endif

// Every developer tool gone and its folder untouched for years, each folder holding the user's
// settings, credentials and scripts beside what the tool downloaded: a scan, then a clean of every
// folder the cache rows offer, takes the downloads and leaves every one of the user's files.
// No Gradle, Maven, Go, conda, Ollama or Windsurf of this machine's own is found.
EnvChanges without_tools([[maybe_unused]] const CanaryTree& tree, EnvChanges env) {
#ifndef _WIN32
  fs::create_directories(tree.root.path() / "no-tools");
  env["PATH"] = (tree.root.path() / "no-tools").string();
#endif
  return env;
}

// Every row path that the named categories of a scan's results offer, but those of the named items.
std::vector<std::string> offered_in(const Json& results, const std::vector<std::string>& categories,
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

// Every spelling that Windows reads as a folder keeps that folder: trailing dots and spaces, which
// Win32 drops from each name, and the quotes of Explorer's "Copy as path". A Keep List entry that
// names no folder is never ignored: the clean and the scan refuse it and remove nothing.
const std::vector<std::string> kUnplacedKeepEntries = {
    "%LOCALAPPDATA%\\Temp\\other", "\"~\\AppData\\Local\\Temp\\other", "AppData\\Local\\Temp\\other"};

std::string unplaced_text(const std::string& entry) {
  return "This Keep List entry is not a full path that starts with a drive letter, so Kelpa cannot tell which "
         "folder it keeps: " +
         entry + ". Add the folder by its full path instead, starting with its drive letter.";
}

TEST(InvokeHostilePaths, AKeepListEntryKeepsWhatWindowsReadsItAs) {
  const std::vector<Selected> kept = {{"~\\AppData\\Local\\Temp\\sub", kKept},
                                      {"~\\AppData\\Local\\Temp\\sub\\kept.txt", kKept},
                                      {"~\\AppData\\Local\\Temp\\other\\inner", kKept}};
  const std::vector<HostileCase> cases = {
      {"kept folders spelled with a trailing dot",
       kept,
       {"~\\AppData\\Local\\Temp\\sub.", "~\\AppData\\Local\\Temp\\other\\inner."}},
      {"kept folders spelled with a trailing space, by the Recycle Bin",
       kept,
       {"~\\AppData\\Local\\Temp\\sub ", "~\\AppData\\Local\\Temp\\other\\inner. "},
       true},
      {"kept folders in Explorer's quotes",
       kept,
       {"\"~\\AppData\\Local\\Temp\\sub\"", "\"~\\AppData\\Local\\Temp\\other\\inner.\""}},
      {"a kept folder through the drive's share, spelled with a trailing dot",
       {{"~\\AppData\\Local\\Temp\\sub", kKept}},
       {"~localhost\\AppData\\Local\\Temp\\sub."}},
  };
  for (const auto& c : cases) run_case(c, the_tool);
}

TEST(InvokeHostilePaths, AKeepListEntryThatNamesNoFolderStopsTheCleanAndTheScan) {
  CanaryTree tree;
  const fs::path junk = tree.home_host() / "AppData/Local/Temp/other/junk.bin";
  auto before = tree.sums();
  for (const auto& given : kUnplacedKeepEntries) {
    const std::string entry = tree.win(given);
    SCOPED_TRACE(entry);
    std::vector<std::string> keep = {tree.win("~\\AppData\\Local\\Temp\\sub"), entry};
    Json scan = scan_request(2);
    scan["args"]["keepPaths"] = keep;
    auto lines = testing::invoke_all({clean_request({tree.win("~\\AppData\\Local\\Temp\\other"),
                                                     tree.win("~\\AppData\\Local\\Temp\\other\\junk.bin")},
                                                    keep, false),
                                      scan},
                                     tree.env());
    for (int id : {1, 2}) {
      ASSERT_NE(answer(lines, id), nullptr);
      EXPECT_EQ((*answer(lines, id))["error"], unplaced_text(entry)) << answer(lines, id)->dump().substr(0, 300);
    }
    EXPECT_TRUE(fs::exists(junk));
  }
  EXPECT_EQ(tree.sums(), before);
}

#ifndef _WIN32
// A stored settings file whose Keep List holds an entry that names no folder (an earlier Kelpa took
// it) is no damaged file: everything in it loads, the entry is shown as not understood and holds
// auto-clean, and the file stays as it was.
TEST(InvokeHostileFiles, AStoredKeepListEntryThatNamesNoFolderCostsOnlyItself) {
  CanaryTree tree;
  const fs::path folder = tree.root.path() / "data/com.kelpa.app";
  const std::vector<std::string> keep = {tree.win("~\\AppData\\Local\\Temp\\sub."), kUnplacedKeepEntries[0]};
  const std::string text = Json{{"autoCleanEnabled", true}, {"keepPaths", keep}}.dump();
  write(folder / "monitor_config.json", text);

  auto lines = testing::invoke_all({{{"id", 1}, {"cmd", "get_monitor_config"}, {"args", Json::object()}},
                                    {{"id", 2}, {"cmd", "get_unreadable_settings"}, {"args", Json::object()}}},
                                   tree.env());

  ASSERT_NE(answer(lines, 1), nullptr);
  const Json& config = (*answer(lines, 1))["value"];
  EXPECT_EQ(config["autoCleanEnabled"], true);
  EXPECT_EQ(config["keepPaths"], Json(keep));
  EXPECT_EQ(config["unplacedKeepPaths"], Json::array({kUnplacedKeepEntries[0]}));
  EXPECT_NE(config["autoCleanHeld"], "");
  ASSERT_NE(answer(lines, 2), nullptr);
  EXPECT_EQ((*answer(lines, 2))["value"], Json::array());
  std::ifstream stored(folder / "monitor_config.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), text);
}

// Projects is a link to D:\code: a folder kept by its D: path is offered by no path through the
// link, neither its build output nor its repository's leftover refs.
TEST(InvokeHostilePaths, AKeptFolderIsNeverOfferedThroughALinkIntoIt) {
  CanaryTree tree;
  const fs::path code = tree.root.path() / "d/code";
  testing::rewritten_repo(code / "app");
  write(code / "app/package.json", "{}");
  write(code / "app/dist/bundle.js", std::string(5000, 'b'));
  fs::create_directory_symlink(code, tree.home_host() / "Projects");
  EnvChanges env = tree.env();
  env["KELPA_DRIVES"] = *env["KELPA_DRIVES"] + ";D=" + (tree.root.path() / "d").string();
  auto offered = [&](const std::vector<std::string>& keep) {
    Json scan = scan_request(1);
    scan["args"]["keepPaths"] = keep;
    auto lines = testing::invoke_all({scan}, env);
    std::vector<std::string> paths;
    if (const Json* reply = answer(lines, 1)) collect_paths((*reply)["value"], paths);
    std::erase_if(paths, [](const std::string& p) {
      return p.find("Projects\\app") == std::string::npos && p.find("code\\app") == std::string::npos;
    });
    return paths;
  };
  const std::string via = tree.win("~\\Projects\\app");
  ASSERT_FALSE(offered({}).empty()) << "the link leads the scan to the project";
  for (const std::string& kept : {std::string("D:\\code\\app"), std::string("D:\\code\\app."), via}) {
    EXPECT_EQ(offered({kept}), std::vector<std::string>{}) << kept;
  }
}
#endif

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
