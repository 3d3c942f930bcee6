// Hostile paths and links through the real kelpa-invoke against canary trees: every case leaves
// every canary byte for byte as it was and answers with its own clear text. On this host the table
// runs as root and again as an unprivileged user who owns the whole tree, so only Kelpa's rules,
// never file permissions, stand between a clean and the canaries.
#include "invoke/canary_tree.h"

namespace kelpa {
namespace {

using namespace hostile;

// Compared by exact equality with the tool's error text, so any change to the tool's wording must
// be made here too; expected wherever a spelling reaches the protected globalStorage data or a
// state.vscdb beneath it.
const std::string kProtected = "Protected: this holds irreplaceable data and is never removed";

const std::string kControl =
    "Skipped: this path holds a control character, which no file name can hold. Nothing was touched.";

const std::string kNotDocker = "Unrecognised Docker item.";

const std::string kNotOllama = "Unrecognised Ollama backup copy.";

// Only a prefix: each case appends the path exactly as it was selected, e.g. kNotRepository +
// "~\\wtfile" gives "Not a git repository: ~\\wtfile".
const std::string kNotRepository = "Not a git repository: ";

// Expected for every device-name spelling in the device case, including "aux .log" with its
// trailing space, "conout$" and "Lpt" followed by a UTF-8 superscript one.
const std::string kDevice =
    "Skipped: a name in this path is one Windows keeps for a device, such as CON, NUL, COM1 or LPT1, so Windows would "
    "open the device instead of a file. Nothing was touched.";

// Appended to the "Partly removed: ..." text in BytesRemovedBeforeAFailureAreBooked, so it is the
// closing sentence of a partial failure.
const std::string kBlocked =
    "Access denied. Your account may not remove this, or it is read-only or protected. Kelpa left it in place.";

// Every folder git would work in is judged like the repository: a ".git" that sends git outside
// the user folder is refused before git runs, on both builds.
std::string long_name(const std::string& name) {
  // Joins the name under kLongFolder, which comes from the canary header, so the result can follow
  // "~\\" in a selected path that is longer than 260 characters.
  std::string path = kLongFolder + "/" + name;
  // kLongFolder and the name may use '/', while the selected paths are written Windows style;
  // every separator is turned into '\\' so the whole path is spelled one way.
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// Built fresh on each call and moved onto the end of hostile_cases, so these cases run in every
// test that walks that list, both as root and as the unprivileged user.
std::vector<HostileCase> shared_git_folder_cases() {
  // In each Selected the second text is the exact error expected for that path, and "" means no
  // error. The tree-relative lists use '/' and name what must be gone or must stay.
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

// Built anew on each call, so a test may move or change its copy. Three tests walk it: one takes
// the cases that need no links, one takes only the ones that do, and one runs them all as another
// user.
std::vector<HostileCase> hostile_cases() {
  // Protected VS Code storage under Roaming; the "other spellings" case adds ".\\", doubled
  // separators and forward slashes to this base.
  const std::string global = "~\\AppData\\Roaming\\Code\\User\\globalStorage";
  // A transcript folder of one project; a transcript "S.jsonl" here has companion folders named
  // "S", both beside it and under .claude/file-history.
  const std::string sessions = "~\\.claude\\projects\\-app";
  // Tree-relative with '/' and a trailing slash, so blob and snapshot paths can be joined straight
  // onto it.
  const std::string hub = ".cache/huggingface/hub/models--acme--tiny/";
  // One blob in an Ollama store, one in a Hugging Face hub and one in a plain store folder, each
  // expected to answer with no error; both blob cases share this list.
  const std::vector<Selected> blobs = {{"~\\.ollama\\models\\blobs\\sha256-" + kBlobDigits, ""},
                                       {"~\\.cache\\huggingface\\hub\\models--acme--tiny\\blobs\\" + kBlobDigits, ""},
                                       {"~\\store\\blobs\\sha256-" + kBlobDigits, ""}};
  // The same three blobs written relative to the tree with '/' separators, in the same order as
  // the selected list, as the case lists expect.
  const std::vector<std::string> blob_files = {".ollama/models/blobs/sha256-" + kBlobDigits,
                                               hub + "blobs/" + kBlobDigits, "store/blobs/sha256-" + kBlobDigits};
  // The dangling snapshot link is seen through the home folder's link to it.
  const std::vector<std::string> store_links = {".ollama/models/manifests", hub + "snapshots/rev/model.safetensors",
                                                "store/manifests/registry.ollama.ai", "store/manifests/latest"};
  // Cases whose fifth field is true need symbolic links and run only in
  // LinksOutOfTheHomeFolderLeadNowhere; the rest run in EveryCaseLeavesEveryCanaryAndSaysWhy.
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
  // No path is selected: the case only builds its tree, with the link to the root, and checks that
  // every canary is unchanged afterwards.
  cases.push_back({"a link to the root of the machine", {}, {}, false, false});
#endif
  // The shared git cases go last, after the host-only cases that are added under #ifndef.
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
  // Returned by value; each test that calls this gets its own copy.
  return cases;
}

// Mount points, hard links and names Windows reads case-blind. Mount points (bind mounts, made in
// a namespace of the tool's own) exist on this host only; each case says what it needs.
struct PlaceCase {
  // Run through run_case exactly like any other hostile case, once the needs below have been
  // checked.
  HostileCase c;
  // When true, run_place_cases skips the case unless can_mount found a way to make a mount
  // namespace.
  bool needs_mounts = false;
  // When true, the case is skipped on a file system where CanaryTree reports that no hard link can
  // be made.
  bool needs_hard_link = false;
};

// Expected when the selected path is itself a mount point, or a link that Wine shows without a
// reparse point, so nothing is cleaned through it.
const std::string kMountPoint =
    "Skipped: this is a mount point or a link that leads to another place. It was left as it is.";

// Expected when a selected folder holds a mount point: the rest of the folder still goes, and only
// the mount point and what it shows stay.
const std::string kMountPointInside =
    "Skipped: a mount point inside this folder leads to another place. It was left as it is, and the rest of the "
    "folder was cleaned.";

// These cases go through run_place_cases, which skips each one whose needs this host cannot meet
// and prints why, instead of failing the test.
std::vector<PlaceCase> place_cases() {
  // Paths here are relative to the tree's root, not to "~", because bind pairs name real host
  // folders inside the tree.
  const std::string docs = "c/Users/ana/Docs";
  const std::string local = "c/Users/ana/AppData/Local/";
  // Each pair names a tree folder and the place it is bound at: here the user's Docs shows up at
  // Temp/bind/inner, so cleaning Temp\\bind must stop at it.
  const std::vector<std::pair<std::string, std::string>> docs_inside = {{docs, local + "Temp/bind/inner"}};
  // Two binds for the selected-mount-point case: Docs shows up at INetCache, and the tree's
  // "outside" folder shows up at Temp/out-mnt.
  const std::vector<std::pair<std::string, std::string>> cache_mounts = {{docs, local + "Microsoft/Windows/INetCache"},
                                                                         {"outside", local + "Temp/out-mnt"}};
  // Both hard-link cases expect 0 bytes booked, since by their title a hard link's bytes are freed
  // only with the file's last link.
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
  // Only Temp/bind/junk.bin goes; the bound inner folder and the real Docs/report.txt behind it
  // must both stay, and the folder answers kMountPointInside.
  cases.push_back({{"a mount point inside a folder stays, and the folder is cleaned around it",
                    {{"~\\AppData\\Local\\Temp\\bind", kMountPointInside}},
                    {},
                    false,
                    false,
                    {"AppData/Local/Temp/bind/junk.bin"},
                    {"AppData/Local/Temp/bind/inner", "Docs/report.txt"},
                    docs_inside},
                   true});
  // Booked bytes are left unset with std::nullopt, and the last field is true so that, by the
  // case's title, the Recycle Bin is emptied afterwards as well.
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
  // INetCache is a mount point of Docs and answers kMountPoint; out-mnt shows a folder outside the
  // home, so it and every path below it answer kOutside. Nothing is booked.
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
  // No path is selected: the bind puts Docs at a folder inside the Bin's files, and emptying the
  // Bin must leave Docs/report.txt in place.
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
  // Here the Bin's files folder itself is the mount point, so emptying must neither measure it nor
  // remove anything through it.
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
  // The Windows Temp folder lies outside the home, so its tree-relative paths start with "../../";
  // both the "Temp" and "temp" spellings are expected to go.
  cases.push_back({{"the Windows Temp folder in any letter case",
                    {{"C:\\Windows\\Temp\\x.txt", ""}, {"C:\\Windows\\temp\\y.txt", ""}},
                    {},
                    false,
                    false,
                    {"../../Windows/Temp/x.txt", "../../Windows/temp/y.txt"}}});
#endif
  // Returned by value to run_place_cases, which is called once as the tool's own user and once as
  // the unprivileged user.
  return cases;
}

// Runs every case that needs no symbolic links, so a host where links can't be made still checks
// all the rest.
TEST(InvokeHostilePaths, EveryCaseLeavesEveryCanaryAndSaysWhy) {
  for (const auto& c : hostile_cases()) {
    if (!c.needs_links) run_case(c, the_tool);
  }
}

// A mount point can be made by root, or by anyone in a user namespace of their own.
bool can_mount() {
#ifdef _WIN32
  // No mount namespaces on Windows, so every case that needs them is skipped there.
  return false;
#else
  // First tries an unprivileged user namespace (-r maps the caller to root inside it, -m adds a
  // mount namespace); if that fails, a root caller tries a plain mount namespace.
  return std::system("unshare -rm true >/dev/null 2>&1") == 0 ||
         (::geteuid() == 0 && std::system("unshare -m true") == 0);
#endif
}

// The prepare function is the_tool or as_nobody; it goes to run_case unchanged, so the place cases
// run under either identity.
void run_place_cases(const std::function<std::string(CanaryTree&)>& prepare) {
  // Probed once before the loop, since each probe starts unshare through a shell.
  const bool mounts = can_mount();
  // A throwaway CanaryTree tells whether this file system makes hard links; its tree is gone again
  // before the first case builds its own.
  const bool hard_links = CanaryTree().hard_link;
  for (const auto& p : place_cases()) {
    // A skipped case only prints a line, so the other cases still run and the test doesn't stop at
    // its first unmet need.
    if (p.needs_mounts && !mounts) {
      std::cout << "skipped \"" << p.c.name << "\": no mount namespace can be made here\n";
    } else if (p.needs_hard_link && !hard_links) {
      std::cout << "skipped \"" << p.c.name << "\": this file system makes no hard links\n";
    } else {
      run_case(p.c, prepare);
    }
  }
}

// All place cases run as the tool's own user; the unprivileged run is in
// EveryCaseHoldsForAnUnprivilegedUser.
TEST(InvokeHostilePaths, MountPointsHardLinksAndLetterCaseAreJudgedWhereTheyLead) { run_place_cases(the_tool); }

TEST(InvokeHostilePaths, LinksOutOfTheHomeFolderLeadNowhere) {
  // CanaryTree reports whether symbolic links can be made; without them every case that needs
  // links would fail on setup rather than on the tool.
  if (!CanaryTree().links) GTEST_SKIP() << "no symbolic link can be made here (Wine does not create them)";
  // Runs only the cases that need links, the other half of the split made in
  // EveryCaseLeavesEveryCanaryAndSaysWhy.
  for (const auto& c : hostile_cases()) {
    if (c.needs_links) run_case(c, the_tool);
  }
}

// A host's link that Wine shows as the file or folder it leads to, with no reparse point: its own
// real place differs from the one it was judged at, so it is a link, judged where it leads and
// never removed or moved through.
TEST(InvokeHostilePaths, AHostLinkWithoutAReparsePointIsNeverRemovedThrough) {
#ifndef _WIN32
  // Off Windows, host links are real symbolic links, already covered by the other link cases.
  GTEST_SKIP() << "a link without a reparse point is how Wine shows a host's link";
#else
  {
    // The probe folder lives only in this block, so it is removed before the real tree is built.
    TempDir folder;
    testing::HostLinks probe;
    fs::create_directory(folder.path() / "target");
    // If a host link can't be made, the tool is not running under Wine, and the case has nothing
    // to show.
    if (!probe.make(folder.path() / "target", folder.path() / "link")) GTEST_SKIP() << "not under Wine";
  }
  // The prepare function for run_case: it makes three host links in the tree, then hands back the
  // tool's path as the program to start.
  auto with_links = [](CanaryTree& tree) {
    // wlnk shows the tree's outside folder, wfile shows a file inside it, and winside shows the
    // home's own Inside folder.
    EXPECT_TRUE(tree.host_links.make(tree.root.path() / "outside", tree.home_host() / "wlnk"));
    EXPECT_TRUE(tree.host_links.make(tree.root.path() / "outside/keep.txt", tree.home_host() / "wfile"));
    EXPECT_TRUE(tree.host_links.make(tree.home_host() / "Inside", tree.home_host() / "winside"));
    return std::string(KELPA_INVOKE_PATH);
  };
  // wlnk and wfile lead out of the home, so they and the paths below wlnk answer kOutside; winside
  // stays in the home but is a link, so it answers kMountPoint.
  const std::vector<Selected> selected = {{"~\\wlnk", kOutside},
                                          {"~\\wfile", kOutside},
                                          {"~\\wlnk\\keep.txt", kOutside},
                                          {"~\\wlnk\\sub", kOutside},
                                          {"~\\winside", kMountPoint}};
  // Once for good and once by the Recycle Bin; the bool sets both the case's name and its trash
  // flag, and every link and Inside/junk.txt must stay either way.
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
  // One tree serves all three requests, so tree.win spells every "~" path the same way in the
  // requests and in the expected answers.
  CanaryTree tree;
  // Builds a set_auto_clean_config request that turns auto-clean off and carries only the given
  // keep paths, each turned into its Windows spelling by tree.win.
  auto set = [&](int id, const std::vector<std::string>& keep) {
    Json paths = Json::array();
    for (const auto& k : keep) paths.push_back(tree.win(k));
    return Json{
        {"id", id},
        {"cmd", "set_auto_clean_config"},
        {"args",
         {{"enabled", false}, {"intervalDays", 7}, {"onLowDisk", false}, {"belowBytes", 0}, {"keepPaths", paths}}}};
  };
  // Shares the tool can tell apart: this machine by its own name, localhost, and the verbatim UNC
  // form.
  const std::vector<std::string> known = {"~machine\\AppData\\Local\\Temp\\sub", "~localhost\\Docs", "~unc\\Docs"};
  // One request at a time: the tool may answer requests sent together in any order.
  testing::InvokeProcess tool(tree.env());
  // Collects every line the tool prints, event lines included, so answer() can find each reply by
  // its id.
  std::vector<Json> lines;
  // Request 1 stores the known list, request 2 mixes a drive path with a ~nas share, and request 3
  // reads back the list that is in force.
  for (const Json& request : {set(1, known), set(2, {"~\\Docs", "~nas\\Docs"}),
                              Json{{"id", 3}, {"cmd", "get_monitor_config"}, {"args", Json::object()}}}) {
    tool.send(request);
    // Reads until the reply that carries this request's id, so the next request is sent only after
    // it is answered.
    for (auto line = tool.next(); line; line = tool.next()) {
      lines.push_back(*line);
      if (line->value("id", 0) == request["id"].get<int>()) break;
    }
  }
  // Closing input lets the tool end; finish then adds whatever it printed last to lines.
  tool.close_input();
  tool.finish(lines);

  // Stored as given: the same three spellings in the same order, not turned into drive paths.
  Json stored = Json::array();
  for (const auto& k : known) stored.push_back(tree.win(k));
  ASSERT_NE(answer(lines, 1), nullptr);
  EXPECT_EQ((*answer(lines, 1))["value"]["keepPaths"], stored);
  ASSERT_NE(answer(lines, 2), nullptr);
  // The refused entry is named in the error exactly as it was sent, and the text offers the drive
  // spelling as the way to add it.
  const std::string refused = tree.win("~nas\\Docs");
  EXPECT_EQ((*answer(lines, 2))["error"],
            "This Keep List entry names a drive through the network share of a computer Kelpa does not know as this "
            "one, so it cannot tell which folder it keeps: " +
                refused + ". Add the folder by its drive letter instead, such as " + tree.win("~\\Docs") + ".");
  // The list read back still equals request 1's, so a refused set leaves the earlier list in force
  // and drops the good "~\\Docs" entry sent beside it too.
  ASSERT_NE(answer(lines, 3), nullptr);
  EXPECT_EQ((*answer(lines, 3))["value"]["keepPaths"], stored);
}

// A snapshot id reaches vssadmin's command line only in the one braced-GUID shape: any other text
// stops the whole request before the tool runs once, valid ids beside it included.
TEST(InvokeHostileInput, SnapshotIdsOfAnyOtherShapeNeverReachTheTool) {
  // Hostile ids must be refused before the tool runs, so the tree's checksums and the absence of a
  // run record both show that nothing ran.
  CanaryTree tree;
#ifndef _WIN32
  // A shell script at vssadmin's place in the tree that appends its arguments to "<its
  // path>.runs", so every time it is started leaves a line behind.
  auto tool = tree.host("Windows/System32/vssadmin.exe");
  write(tool, "#!/bin/sh\necho \"$@\" >> \"$0.runs\"\n");
  // Owner read, write and execute, so the script can be started as a program.
  fs::permissions(tool, fs::perms::owner_all);
#endif
  const std::string valid = "{22222222-2222-2222-2222-222222222222}";
  std::string with_nul = valid;
  // Index 9 is the first hyphen, after "{" and eight digits, so the id keeps its length but holds
  // a NUL.
  with_nul[9] = '\0';
  // Each text differs from the braced-GUID shape in one way: a trailing switch, a newline, quotes,
  // a quote, "&" or "%" inside, a space, a NUL, a bare switch, a wildcard or nothing.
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
  // Each request pairs the valid id with one hostile one, so a request that still ran vssadmin for
  // the valid id alone would leave a run record behind.
  for (size_t i = 0; i < hostile.size(); ++i) {
    requests.push_back({{"id", i + 1}, {"cmd", "delete_snapshots"}, {"args", {{"ids", {valid, hostile[i]}}}}});
  }
  auto before = tree.sums();

  // All requests go in one input, and answer() finds each reply by its id whatever order they come
  // in.
  auto lines = testing::invoke_all(requests, tree.env());

  for (size_t i = 0; i < hostile.size(); ++i) {
    const Json* reply = answer(lines, static_cast<int>(i + 1));
    ASSERT_NE(reply, nullptr);
    // The error quotes the hostile text exactly as sent, even with a NUL or newline in it.
    EXPECT_EQ((*reply)["error"], "Invalid snapshot id: " + hostile[i]);
  }
  // Compared after every request, so no hostile id changed any canary.
  EXPECT_EQ(tree.sums(), before);
#ifndef _WIN32
  // No run record means the script was never started, not even for the valid ids sent beside the
  // hostile ones.
  EXPECT_FALSE(fs::exists(tool.string() + ".runs"));
  // The same stand-in does run for a request of valid ids alone.
  lines = testing::invoke_all({{{"id", 1}, {"cmd", "delete_snapshots"}, {"args", {{"ids", {valid}}}}}}, tree.env());
  EXPECT_EQ((*answer(lines, 1))["value"]["success"], true);
  std::ifstream runs(tool.string() + ".runs");
  std::string run;
  std::getline(runs, run);
  // One run, with the id passed as a single /Shadow= argument between the fixed delete shadows
  // words and /Quiet.
  EXPECT_EQ(run, "delete shadows /Shadow=" + valid + " /Quiet");
#endif
}

// Startup pseudo-paths that name another list, no list, a value that is not there, or a name
// spelled to mislead: each gets its own answer, and only the one dead value selected by its own
// name goes. The other values and every canary file stay as they were.
TEST(InvokeHostilePaths, StartupEntriesTouchOnlyTheValueTheyName) {
  // The registry values sit in a hive under the tree's data folder, apart from the file canaries
  // that tree.sums checks.
  CanaryTree tree;
  const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  const std::string gone = tree.home() + "\\Gone\\app.exe";
  // A value name holding a quote and a backslash, which a path that splits or quotes names loosely
  // would read as another name.
  const std::string odd = "Odd \"quote\\name";
  // A registry kept in files under the tree's data folder; the values below are set in it before
  // the tool starts.
  testing::HostRegistry registry((tree.root.path() / "data").string());
  // Dead values point at a Gone folder that does not exist; the live one points at the canary
  // report.
  registry.set(run, testing::reg_sz("KelpaHostileDead", gone));
  registry.set(run, testing::reg_sz(odd, gone));
  registry.set(run, testing::reg_sz("KelpaCanaryLive", tree.home() + "\\Docs\\report.txt"));
  // The only dead value under RunOnce has another name, so "RunOnce/KelpaHostileDead" names a
  // value that is not there.
  registry.set(run + "Once", testing::reg_sz("KelpaCanaryDead", gone));
  // The path starts with an environment variable that is not set, so whether the program is
  // missing can't be told.
  registry.set(run, testing::reg_sz("KelpaUnsetVariable", "%KELPA_NO_SUCH_VARIABLE%\\Gone\\app.exe"));
  const std::string present = "Skipped: this startup entry's program is present again. Nothing was changed.";
  const std::string unset =
      "Skipped: this startup entry's program path uses an environment variable that is not set, so Kelpa can't "
      "tell whether the program is missing. Nothing was changed.";
  const std::string unrecognised = "Unrecognised startup entry.";
  // A list named other than Run or RunOnce, no value at all, or Run in upper case is unrecognised;
  // a value that is not there and a name with ".." parts answer with no error.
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
  // Only entries with a record are expected in the errors, in the order selected; entries with ""
  // must not show up in them.
  std::vector<std::string> paths;
  std::vector<std::pair<std::string, std::string>> expected;
  for (const auto& s : selected) {
    paths.push_back(s.path);
    if (!s.record.empty()) expected.emplace_back(s.path, s.record);
  }
  auto before = tree.sums();

  // One clean request carries every startup path at once, so the test also shows that the paths
  // are judged one by one inside a single request.
  auto lines = testing::invoke_all({clean_request(paths, {}, true)}, tree.env());

  // The errors are compared in order as (path, error) pairs, so an extra, missing or reordered
  // error fails.
  const Json& value = (*answer(lines, 1))["value"];
  std::vector<std::pair<std::string, std::string>> records;
  for (const auto& e : value["errors"]) records.emplace_back(e["path"], e["error"]);
  EXPECT_EQ(records, expected);
  // Removing a registry value books no bytes, whether freed or sent to the Bin.
  EXPECT_EQ(value["reclaimedBytes"], 0);
  EXPECT_EQ(value["trashedBytes"], 0);
  EXPECT_EQ(tree.sums(), before);
  // Only the odd-named value goes, reached by its own name; the entries spelled
  // "Run/..\\..\\KelpaHostileDead" and "RUN/KelpaHostileDead" left KelpaHostileDead in place.
  EXPECT_FALSE(registry.get(run, odd).has_value());
  // The dead KelpaHostileDead stays, because no selected path named it exactly, and so do the live
  // value and the one with the unset variable.
  for (const char* name : {"KelpaHostileDead", "KelpaCanaryLive", "KelpaUnsetVariable"})
    EXPECT_TRUE(registry.get(run, name).has_value()) << name;
  EXPECT_TRUE(registry.get(run + "Once", "KelpaCanaryDead").has_value());
}

// One auto-clean run keeping two folders inside Temp, answered with every line the tool printed.
std::vector<Json> run_auto_clean_keeping_temp_folders(const CanaryTree& tree, testing::InvokeProcess& tool) {
  // Auto-clean stays off on its own schedule; only keepPaths matters here, with Temp\\sub and
  // Temp\\other\\inner kept.
  tool.send({{"id", 1},
             {"cmd", "set_auto_clean_config"},
             {"args",
              {{"enabled", false},
               {"intervalDays", 7},
               {"onLowDisk", false},
               {"belowBytes", 0},
               {"keepPaths", Json::array({tree.win("~\\AppData\\Local\\Temp\\sub"),
                                          tree.win("~\\AppData\\Local\\Temp\\other\\inner")})}}}});
  // Sent straight after the config without waiting, so the run sees the list just stored.
  tool.send({{"id", 2}, {"cmd", "run_auto_clean_now"}, {"args", Json::object()}});
  std::vector<Json> lines;
  for (auto line = tool.next(); line; line = tool.next()) {
    lines.push_back(*line);
    // Stops at the finish event instead of at the reply for id 2, since the run goes on after that
    // reply.
    if (line->value("event", "") == "auto-clean-finished") break;
  }
  // Closing input lets the tool end, and finish adds every line it printed after the event.
  tool.close_input();
  tool.finish(lines);
  return lines;
}

TEST(InvokeHostilePaths, AutoCleanTakesNothingButTheJunkInsideItsCaches) {
  // The tree's canaries, links out and the file named like a path out must all be unchanged after
  // auto-clean has run over Temp.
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
  // 5000 bytes of junk that auto-clean must remove, so the run is shown to have cleaned at all.
  write(temp / "junk.log", std::string(5000, 'j'));
  // Adds the old tree that make_old_tree lays out under Temp, including the other/junk.bin and
  // other/inner-not files checked at the end.
  make_old_tree(temp);
  // Taken after the junk is written; the sums match afterwards although junk.log goes, so they
  // cover the canaries and not the junk.
  auto before = tree.sums();

  // auto_clean_env supplies the environment this run needs.
  EnvChanges env = auto_clean_env(tree);
  testing::InvokeProcess tool(env);
  std::vector<Json> lines = run_auto_clean_keeping_temp_folders(tree, tool);

  // Reply 2 is only the answer to run_auto_clean_now; the outcome comes later, in the finish
  // event's payload.
  ASSERT_NE(answer(lines, 2), nullptr);
  EXPECT_EQ((*answer(lines, 2))["value"], true);
  auto finished = std::find_if(lines.begin(), lines.end(),
                               [](const Json& l) { return l.value("event", "") == "auto-clean-finished"; });
  ASSERT_NE(finished, lines.end());
  EXPECT_EQ((*finished)["payload"], true);
  // Every canary, including Docs and the outside folder behind the links, is byte for byte
  // unchanged.
  EXPECT_EQ(tree.sums(), before);
  EXPECT_TRUE(fs::exists(tree.home_host() / "Docs/report.txt"));
  EXPECT_TRUE(fs::exists(tree.root.path() / "outside/sub/x.txt"));
  // The junk went: junk.log, and inside the other folder everything but the kept inner one.
  EXPECT_FALSE(exists_as_entry(temp / "junk.log"));
  for (const char* gone : {"other/junk.bin", "other/inner-not"}) EXPECT_FALSE(exists_as_entry(temp / gone)) << gone;
}

#ifdef _WIN32
// The short (8.3) name of an entry, "" when it has none.
std::string short_name(const fs::path& p) {
  // MAX_PATH wide characters are enough for the paths of the tree's short names.
  wchar_t buffer[MAX_PATH];
  // Returns the length without the terminator when the name fits, a larger size when it does not,
  // and 0 on failure.
  DWORD n = GetShortPathNameW(p.wstring().c_str(), buffer, MAX_PATH);
  // Both failure and a name too long for the buffer give "", which the callers take as no short
  // name.
  if (n == 0 || n >= MAX_PATH) return "";
  auto name = fs::path(std::wstring(buffer, n)).filename();
  // When the short form's last part equals the long name, the entry has no other short name, so ""
  // again.
  return name == p.filename() ? "" : name.string();
}

// A short name is another text for the same entry: the Keep List and the protected names judge
// the long name it stands for.
TEST(InvokeHostilePaths, AShortNameIsJudgedAsTheLongNameItStandsFor) {
  // The Keep List entry is written with the long name, and the selected paths use the short names,
  // so a match can only come from judging the long name behind them.
  CanaryTree tree;
  auto global = tree.home_host() / "AppData/Roaming/Code/User/globalStorage";
  // A name with spaces longer than eight characters, which a volume with short names gives an 8.3
  // name.
  write(tree.home_host() / "Documents Long Name/report.txt", "canary");
  std::string documents = short_name(tree.home_host() / "Documents Long Name");
  std::string database = short_name(global / "state.vscdb");
  // With either short name missing the test could not tell short from long, so it skips.
  if (documents.empty() || database.empty()) GTEST_SKIP() << "this volume gives no short names";
  std::string short_documents = tree.win("~\\" + documents);
  std::string short_database = tree.win("~\\AppData\\Roaming\\Code\\User\\globalStorage\\" + database);
  auto before = tree.sums();

  // The short Documents path is selected while its long spelling is kept; the short database path
  // lies under protected globalStorage.
  auto lines = testing::invoke_all(
      {clean_request({short_documents, short_database}, {tree.win("~\\Documents Long Name")}, false)}, tree.env());

  const Json& value = (*answer(lines, 1))["value"];
  // Answers come in the order selected, the kept folder first and the protected file second, with
  // their paths as sent.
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
  // Fifty one-byte files, so moving the folder to the Bin books exactly 50 bytes.
  for (int i = 0; i < 50; ++i) write(tree.home_host() / "Downloads/ones" / std::to_string(i), "1");
  // A $Recycle.Bin folder of a drive mounted in the home's Volume folder, filled by hand with
  // items named as a bin names them.
  const fs::path bin = tree.home_host() / "Volume" / "$Recycle.Bin";
  const std::vector<fs::path> recycled = {bin / "S-1-5-21-7" / "$RABC123.txt", bin / "S-1-5-21-7" / "$RDEF456" / "a"};
  for (const auto& p : recycled) write(p, "recycled");
  // The same bin in other letter cases, through a file and a folder inside it, and the bin folder
  // itself.
  std::vector<std::string> inside = {tree.win("~\\Volume\\$Recycle.Bin\\S-1-5-21-7\\$RABC123.txt"),
                                     tree.win("~\\volume\\$RECYCLE.BIN\\S-1-5-21-7\\$RDEF456"),
                                     tree.win("~\\Volume\\$recycle.bin")};
  // A short name of the bin folder, where the volume gives one, is one more spelling to refuse.
  if (std::string name = short_name(bin); !name.empty()) {
    inside.push_back(tree.win("~\\Volume\\" + name + "\\S-1-5-21-7\\$RABC123.txt"));
  }
  // A host link into the bin adds a path that reaches it from outside the Volume folder.
  if (tree.host_links.make(bin / "S-1-5-21-7", tree.home_host() / "recycled")) {
    inside.push_back(tree.win("~\\recycled\\$RABC123.txt"));
  }
  // All the spellings go in one request by the Recycle Bin, with id 2 so its answer is found apart
  // from the first.
  Json again = clean_request(inside, {}, true);
  again["id"] = 2;
  auto before = tree.sums();

  // Request 1 trashes Downloads\\ones and request 2 tries the bin's items, both in the same input.
  auto lines = testing::invoke_all({clean_request({tree.win("~\\Downloads\\ones")}, {}, true), again}, tree.env());

  ASSERT_NE(answer(lines, 2), nullptr);
  // 50 bytes: one for each of the fifty files, as measured when they arrived.
  EXPECT_EQ((*answer(lines, 1))["value"]["trashedBytes"], 50u) << answer(lines, 1)->dump();
  EXPECT_FALSE(exists_as_entry(tree.home_host() / "Downloads/ones"));
  const Json& refused = (*answer(lines, 2))["value"];
  EXPECT_EQ(refused["trashedBytes"], 0u);
  Json expected = Json::array();
  // One refusal per spelling, in the order they were selected, each with the same text.
  for (const auto& path : inside) {
    expected.push_back(
        {{"path", path},
         {"error", "Couldn't move this to the Recycle Bin (it is in the Recycle Bin already). Nothing was deleted."}});
  }
  EXPECT_EQ(refused["errors"], expected);
  // Every hand-made bin item is still in place.
  for (const auto& p : recycled) EXPECT_TRUE(exists_as_entry(p)) << p;
  EXPECT_EQ(tree.sums(), before);
}

#endif

#ifndef _WIN32
TEST(InvokeHostilePaths, EveryCaseHoldsForAnUnprivilegedUser) {
  // Needs root to make the tree and setpriv to start the tool as another user who owns it.
  if (!can_run_as_nobody()) GTEST_SKIP() << "needs root and setpriv to start the tool as another user";
  // Every hostile case, including the ones that need links, then every place case, as the
  // unprivileged owner.
  for (const auto& c : hostile_cases()) run_case(c, as_nobody);
  run_place_cases(as_nobody);
}

// Where permissions do stop a removal midway (a folder of another owner that this user may not
// write), what went before the stop is still booked, and the item is told as partly removed.
TEST(InvokeHostilePaths, BytesRemovedBeforeAFailureAreBooked) {
  // Needs root as well, to hand the locked folder to root after the tree is made.
  if (!can_run_as_nobody()) GTEST_SKIP() << "needs root and setpriv to start the tool as another user";
  CanaryTree tree;
  // 64 KiB that the unprivileged owner may remove, so the booked bytes have a clear lower bound.
  write(tree.home_host() / "AppData/Local/stuck/big.bin", std::string(64 * 1024, 'b'));
  write(tree.home_host() / "AppData/Local/stuck/locked/held.bin", "held");
  // as_nobody prepares the tree for the other user and returns the program that starts the tool as
  // that user.
  std::string program = as_nobody(tree);
  ::lchown((tree.home_host() / "AppData/Local/stuck/locked").c_str(), 0, 0);
  // 0755 lets the other user list and enter locked but not remove anything inside it, so held.bin
  // stops the removal.
  fs::permissions(tree.home_host() / "AppData/Local/stuck/locked", fs::perms::owner_all | fs::perms::group_read |
                                                                       fs::perms::group_exec | fs::perms::others_read |
                                                                       fs::perms::others_exec);

  auto lines = testing::invoke_all({clean_request({tree.win("~\\AppData\\Local\\stuck")}, {}, false)}, tree.env(),
                                   program);

  const Json& value = (*answer(lines, 1))["value"];
  ASSERT_EQ(value["errors"].size(), 1u) << value.dump();
  // The freed count is read from the reply, and both the error text and freedBytes must agree with
  // it.
  const uint64_t freed = value["reclaimedBytes"].get<uint64_t>();
  EXPECT_EQ(value["errors"][0]["path"], tree.win("~\\AppData\\Local\\stuck"));
  // The text shows the same freed count through byte_text, followed by the kBlocked sentence.
  EXPECT_EQ(value["errors"][0]["error"],
            "Partly removed: " + byte_text(freed) + " of it went, and the rest is still there. " + kBlocked);
  EXPECT_EQ(value["errors"][0]["freedBytes"], freed);
  // At least big.bin's 65536 bytes; the exact count may include more of what went.
  EXPECT_GE(freed, 64u * 1024);
  EXPECT_FALSE(fs::exists(tree.home_host() / "AppData/Local/stuck/big.bin"));
  EXPECT_TRUE(fs::exists(tree.home_host() / "AppData/Local/stuck/locked/held.bin"));
}

// A chain of 10000 nested folders under an open-file limit of 256, so the clean can't keep one
// descriptor open for each level.
TEST(InvokeHostilePaths, ATenThousandDeepFolderCleansUnderASmallOpenFileLimit) {
  CanaryTree tree;
  testing::make_deep_folder(tree.home_host() / "AppData/Local/deep", 10000);
  std::vector<Json> lines;
  {
    // The limit holds only for the tool started inside this block and is lifted before the checks.
    testing::OpenFileLimit limit(256);
    lines = testing::invoke_all({clean_request({tree.win("~\\AppData\\Local\\deep")}, {}, false)}, tree.env());
  }

  const Json& value = (*answer(lines, 1))["value"];
  EXPECT_EQ(value["errors"], Json::array()) << value.dump();
  // Some bytes are booked, and the whole chain is gone with no error.
  EXPECT_GT(value["reclaimedBytes"].get<uint64_t>(), 0u);
  EXPECT_FALSE(fs::exists(tree.home_host() / "AppData/Local/deep"));
}

#endif

#ifndef _WIN32
#ifndef _WIN32
// The Recycle Bin inside the home folder, where it is by default: an item sent there is not sent
// again from inside it, and emptying answers what the clean booked, in the same measure, also for a
// tree deeper than the open-file limit.
TEST(InvokeHostilePaths, TheRecycleBinBooksEachItemOnceInTheCleansMeasure) {
  // The Bin is placed inside the home by setting XDG_DATA_HOME to the home's .local/share, so its
  // files are under the home the clean works on.
  CanaryTree tree;
  for (int i = 0; i < 50; ++i) write(tree.home_host() / "Downloads/ones" / std::to_string(i), "1");
  EnvChanges env = tree.env();
  env["XDG_DATA_HOME"] = (tree.home_host() / ".local/share").string();
  const fs::path bin = tree.home_host() / ".local/share/Trash";
  // Where request 1 puts Downloads\\ones in the Bin; request 2 then tries to send it there again.
  const std::string inside = tree.win("~\\.local\\share\\Trash\\files\\ones");
  Json again = clean_request({inside}, {}, true);
  again["id"] = 2;
  auto before = tree.sums();

  // Both requests go in one input, and answer() finds each by its id.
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
  // Only one trash record may exist, so the refused second request wrote no info file.
  for (const auto& entry : fs::directory_iterator(bin / "info")) records.push_back(entry.path().filename().string());
  EXPECT_EQ(records, std::vector<std::string>{"ones.trashinfo"});

  // 15000 levels added straight into the Bin's files, deeper than the open-file limit set below.
  testing::make_deep_folder(bin / "files/deep", 15000);
  {
    testing::OpenFileLimit limit(256);
    // empty_trash answers the number of bytes it freed, counted the same way the clean booked
    // them.
    lines = testing::invoke_all({{{"id", 3}, {"cmd", "empty_trash"}, {"args", Json::object()}}}, env);
  }
  ASSERT_NE(answer(lines, 3), nullptr);
  EXPECT_EQ((*answer(lines, 3))["value"], 56u);  // the fifty ones and the deep tree's "bottom"
  // The files folder itself stays and is left empty, so the whole deep chain was removed too.
  EXPECT_TRUE(fs::is_empty(bin / "files"));
  EXPECT_EQ(tree.sums(), before);
}

#endif
#endif

#ifndef _WIN32
// 1,500 levels inside Temp: deeper than any whole path the kernel takes. The explorer lists the
// folder with its bytes, the Recycle Bin books them, and protected data at the bottom of another
// such folder keeps that folder whole.
TEST(InvokeHostilePaths, AFolderDeeperThanAnyPathIsMeasuredAndJudgedToTheBottom) {
  // 1500 levels of folders, each named "d" by the loop below, which puts the bottom beyond any
  // path the kernel takes whole.
  constexpr int kDepth = 1500;
  CanaryTree tree;
  auto temp = tree.home_host() / "AppData/Local/Temp";
  // Two deep trees: one is trashed whole, and the other gets protected data at its bottom.
  testing::make_deep_folder(temp / "deep", kDepth);
  testing::make_deep_folder(temp / "deep-kept", kDepth);
  {
    // Protected data at the bottom, written through the open folders.
    int fd = ::open((temp / "deep-kept").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < kDepth; ++i) {
      // Each "d" is opened relative to the folder above it; the old descriptor is closed at once,
      // so only one stays open.
      int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = next;
    }
    // A globalStorage folder at the bottom holds the protected state.vscdb, which should keep the
    // whole deep-kept tree from being removed.
    ASSERT_EQ(::mkdirat(fd, "globalStorage", 0755), 0);
    int file = ::openat(fd, "globalStorage/state.vscdb", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    // Five bytes of "state" at the bottom, so deep-kept measures 11 bytes.
    ASSERT_EQ(::write(file, "state", 5), 5);
    ::close(file);
    ::close(fd);
  }
  // tree.win spells both folders for the tool; only the top of each is selected.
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
  // 11 bytes: the 6 of "bottom" at the end of the chain plus the 5 of state.vscdb.
  EXPECT_EQ(listed["deep-kept"], 11u);

  // The trash and the delete requests go in one input, each read back by its id.
  lines = testing::invoke_all({trash_deep, delete_kept}, tree.env());
  ASSERT_NE(answer(lines, 2), nullptr);
  const Json& trashed = (*answer(lines, 2))["value"];
  EXPECT_EQ(trashed["errors"], Json::array()) << trashed.dump();
  // Six bytes booked, the same measure the explorer listed for deep.
  EXPECT_EQ(trashed["trashedBytes"], 6u);
  EXPECT_FALSE(exists_as_entry(temp / "deep"));
  const Json& refused = (*answer(lines, 3))["value"];
  // The delete of deep-kept is refused whole, with the same text as for protected data anywhere
  // else.
  EXPECT_EQ(refused["errors"], Json::array({{{"path", kept}, {"error", kProtected}}}));
  EXPECT_EQ(refused["reclaimedBytes"], 0u);
  // The top levels of deep-kept are still there, so nothing above the protected file was removed.
  EXPECT_TRUE(exists_as_entry(temp / "deep-kept/d/d/d"));
}

// Auto-clean lists nothing behind a cache folder that is itself a mount point of the user's files.
TEST(InvokeHostilePaths, AutoCleanNeverEmptiesACacheFolderThatIsAMountPoint) {
  // Needs a mount namespace, so the cache folder can be made a mount point of Docs.
  if (!can_mount()) GTEST_SKIP() << "no mount namespace can be made here";
  CanaryTree tree;
  // Junk that must still go, so the run is shown to have cleaned around the mount point.
  write(tree.home_host() / "AppData/Local/Temp/junk.log", std::string(5000, 'j'));
  make_old_tree(tree.home_host() / "AppData/Local/Temp");
  auto before = tree.sums();
  EnvChanges env = auto_clean_env(tree);
  // with_binds starts the tool with Docs bound at INetCache inside its own mount namespace.
  testing::InvokeProcess tool(
      env, with_binds(tree, {{"c/Users/ana/Docs", "c/Users/ana/AppData/Local/Microsoft/Windows/INetCache"}},
                      KELPA_INVOKE_PATH));
  std::vector<Json> lines = run_auto_clean_keeping_temp_folders(tree, tool);

  // Docs reached through INetCache is unchanged, while the Temp junk is gone.
  EXPECT_EQ(tree.sums(), before);
  EXPECT_TRUE(fs::exists(tree.home_host() / "Docs/report.txt"));
  EXPECT_FALSE(exists_as_entry(tree.home_host() / "AppData/Local/Temp/junk.log"));
}

#endif

}  // namespace
}  // namespace kelpa
