// Leftovers of uninstalled apps over a real folder tree: what is installed comes from an in-memory
// registry and canned tasklist and package-query output, the folders and their sizes are real.
#include "scanners/apps/app_leftovers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <map>

#include <nlohmann/json.hpp>

#include "support/fixture_home.h"
#include "support/registry_values.h"

namespace kelpa {
namespace {

using platform::ProcessOutput;
using platform::RegistryRoot;

// Keys of CannedPrograms::answers. The scanner must start these programs by exactly these full
// paths, and a program started by any other spelling gets no answer.
const std::string kTasklist = "C:\\Windows\\System32\\tasklist.exe";
const std::string kPowerShell = "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";

// Answers each program by its full path; any other program cannot be started.
class CannedPrograms final : public platform::ProcessRunner {
 public:
  // Checks that every call has a positive timeout and that PowerShell gets exactly the
  // package-family query. It then returns the output stored for that program, or an I/O failure
  // when none is stored, which is how these tests model a program that cannot start.
  Expected<ProcessOutput, platform::IoError> run(std::string_view program, const std::vector<std::string>& args,
                                                 uint64_t timeout_ms) override {
    EXPECT_GT(timeout_ms, 0u);
    if (program == kPowerShell) {
      EXPECT_EQ(args, (std::vector<std::string>{"-NoProfile", "-Command",
                                                "Get-AppxPackage | Select -Expand PackageFamilyName"}));
    }
    auto it = answers.find(std::string(program));
    if (it == answers.end()) return platform::io_failure("cannot start");
    return it->second;
  }
  // Canned output for each program path. Tests fill it directly or through packages(), and erasing
  // an entry turns that program into one that fails to start.
  std::map<std::string, ProcessOutput> answers;
};

class AppLeftovers : public ::testing::Test {
 protected:
  // Points each known-folder variable into the fixture tree, and creates Roaming and Packages up
  // front so those areas exist even when a test puts nothing in them.
  void SetUp() override {
    fx.env.set("APPDATA", fx.win("Users/ana/AppData/Roaming"));
    fx.env.set("LOCALAPPDATA", fx.win("Users/ana/AppData/Local"));
    fx.env.set("ProgramFiles", fx.win("Program Files"));
    fx.env.set("ProgramFiles(x86)", fx.win("Program Files (x86)"));
    fx.env.set("ProgramData", fx.win("ProgramData"));
    fx.folder("Users/ana/AppData/Roaming");
    fx.folder("Users/ana/AppData/Local/Packages");
  }
  // The default size is exactly the leftover threshold. The first test shows that a folder of that
  // size is reported and one a byte smaller is not, so the threshold is inclusive.
  void roaming(const std::string& name, size_t bytes = kLeftoverMinimumBytes) {
    fx.file("Users/ana/AppData/Roaming/" + name + "/data.bin", bytes);
  }
  // Exit code 0 makes the package query count as successful; a nonzero code gives the failed query
  // of the Store test.
  void packages(const std::string& families, int exit_code = 0) {
    programs.answers[kPowerShell] = ProcessOutput{exit_code, families, ""};
  }
  // Runs a full scan on every call, so reported() and repeated scan() calls each see the tree as
  // it is at that moment.
  Json scan() { return scan_app_leftovers(platform, fx.home, fx.progress, false); }
  // Each item's name with its rows' names, in order.
  std::vector<std::pair<std::string, std::vector<std::string>>> reported() {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    Json category = scan();
    // Items come in area order and rows in the scanner's own order; nothing is sorted here, so
    // callers comparing sets must sort for themselves.
    for (const auto& item : category["items"]) {
      std::vector<std::string> rows;
      for (const auto& row : item["subItems"]) rows.push_back(row["name"]);
      out.emplace_back(item["categoryName"], rows);
    }
    return out;
  }

  testing::FixtureHome fx;
  testing::MemoryRegistry registry;
  CannedPrograms programs;
  // fx, registry and programs are declared before platform, so they are constructed first and
  // already exist when platform is built from them.
  platform::Platform platform{
      .env = fx.env, .fs = fx.fs, .clock = fx.clock, .processes = programs, .registry = registry};
};

using Reported = std::vector<std::pair<std::string, std::vector<std::string>>>;

TEST_F(AppLeftovers, TheNameTestKeepsWhatIsInstalledRunningOrShared) {
  // Installed names come from the machine's uninstall key, its 32-bit view and the user's key,
  // alongside program folders, a ProgramData file, a per-user Programs folder and the running
  // processes; the assertions show that only two roaming folders survive all of it.
  registry.add(RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{1}",
               testing::reg_sz("DisplayName", "Zoom Workplace"));
  registry.add(RegistryRoot::LocalMachine, "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\x",
               testing::reg_sz("DisplayName", "Slack"));
  registry.add(RegistryRoot::CurrentUser, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\y",
               testing::reg_sz("DisplayName", "Paint.NET 5"));
  fx.folder("Program Files/Git");
  fx.file("ProgramData/Setup.exe", 1);
  fx.file("Users/ana/AppData/Local/Programs/Blender/blender.exe", 1);
  // Tasklist prints CSV with CRLF line ends, one quoted image name per line. qq.exe is running,
  // yet qqmusic is still reported below, so a running image name does not hide every folder that
  // begins with it.
  programs.answers[kTasklist] = ProcessOutput{
      0, "\"NOTEPAD.EXE\",\"1\",\"Console\",\"1\",\"1 K\"\r\n\"qq.exe\",\"2\",\"Console\",\"1\",\"1 K\"\r\n", ""};
  for (const char* name : {"Microsoft", "abc", "Zoom", "ZoomWorkplaceData", "SlackTech", "paintnet5", "Git", "Setup",
                           "Blender", "notepad", ".hidden", "ExactlyOneMiB"}) {
    roaming(name);
  }
  // Twice the threshold, so this row comes before ExactlyOneMiB: rows are ordered by size, largest
  // first.
  roaming("qqmusic", 2 * kLeftoverMinimumBytes);
  roaming("JustUnder", kLeftoverMinimumBytes - 1);
  // A file directly under Roaming, large enough, yet never a row, because only folders are
  // reported.
  fx.file("Users/ana/AppData/Roaming/loose-file.bin", 2 * kLeftoverMinimumBytes);

  Json category = scan();

  // dump() prints the whole category when the item count is wrong.
  ASSERT_EQ(category["items"].size(), 1u) << category.dump();
  const Json& item = category["items"][0];
  EXPECT_EQ(item["categoryName"], "Uninstalled App Data (Roaming)");
  // The roaming area's path ends in a backslash, unlike the Store area's path checked in
  // AreasComeInTheirOrderEachOnlyWithRows.
  EXPECT_EQ(item["path"], fx.win("Users/ana/AppData/Roaming") + "\\");
  EXPECT_EQ(item["reclaim"], "judgment");
  EXPECT_EQ(item["explanation"],
            "Settings and data left behind by apps that appear to be uninstalled. Review each item. Only remove "
            "entries for apps you no longer use.");
  Json rows = {{{"name", "qqmusic"},
                {"path", fx.win("Users/ana/AppData/Roaming/qqmusic")},
                {"size", 2 * kLeftoverMinimumBytes},
                {"type", "directory"},
                {"confidence", "review"}},
               {{"name", "ExactlyOneMiB"},
                {"path", fx.win("Users/ana/AppData/Roaming/ExactlyOneMiB")},
                {"size", kLeftoverMinimumBytes},
                {"type", "directory"},
                {"confidence", "review"}}};
  EXPECT_EQ(item["subItems"], rows);
  // Item and category sizes are sums of the rows: 2 × threshold + 1 × threshold = 3 × threshold.
  EXPECT_EQ(item["size"], 3 * kLeftoverMinimumBytes);
  EXPECT_EQ(category["size"], 3 * kLeftoverMinimumBytes);
}

// Scoop installs per user, with no uninstall entry: the folders under its roots' "apps" are the
// apps it installed, wherever SCOOP and SCOOP_GLOBAL put those roots.
TEST_F(AppLeftovers, AppsScoopInstalledAreInstalled) {
  // A successful query naming an unrelated family, so the Store rule runs but marks none of these
  // folders installed.
  packages("Some.App_1\n");
  for (const char* name : {"Code", "KeePassXC", "obs-studio", "OldEditor"}) roaming(name);
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;  // a fixture path, or "" for unset
    std::vector<std::string> installed;      // folders below the tree
    std::vector<std::string> reported;
  };
  // Each case says which scoop root holds which app folders. The names under apps need not equal
  // the roaming names: in the first case vscode and keepassxc hide Code and KeePassXC.
  const Case cases[] = {
      {"in the home folder's scoop",
       {},
       {"Users/ana/scoop/apps/vscode", "Users/ana/scoop/apps/keepassxc"},
       {"obs-studio", "OldEditor"}},
      {"SCOOP moves the user's root, and the home folder's is then not scoop's",
       {{"SCOOP", "Tools/scoop"}},
       {"Tools/scoop/apps/obs-studio", "Users/ana/scoop/apps/keepassxc"},
       {"Code", "KeePassXC", "OldEditor"}},
      {"apps installed for every user, in ProgramData's scoop",
       {},
       {"ProgramData/scoop/apps/keepassxc"},
       {"Code", "obs-studio", "OldEditor"}},
      {"SCOOP_GLOBAL moves that root",
       {{"SCOOP_GLOBAL", "GlobalApps"}},
       {"GlobalApps/apps/vscode", "ProgramData/scoop/apps/keepassxc"},
       {"KeePassXC", "obs-studio", "OldEditor"}},
      {"a scoop root without apps changes nothing",
       {{"SCOOP", "Tools/scoop"}},
       {"Tools/scoop/buckets/vscode", "Tools/scoop/persist/keepassxc"},
       {"Code", "KeePassXC", "obs-studio", "OldEditor"}},
  };
  for (const auto& c : cases) {
    // Sets or unsets both variables on every pass, so one case's SCOOP or SCOOP_GLOBAL never
    // carries into the next.
    for (const char* variable : {"SCOOP", "SCOOP_GLOBAL"}) {
      auto it = c.env.find(variable);
      if (it == c.env.end()) fx.env.unset(variable);
      else fx.env.set(variable, fx.win(it->second));
    }
    // Deletes every root that any case uses, on the host through fx.host, so folders created by an
    // earlier case no longer count as installed.
    for (const char* root : {"Users/ana/scoop", "Tools", "ProgramData/scoop", "GlobalApps"}) {
      std::filesystem::remove_all(fx.host(root));
    }
    for (const auto& folder : c.installed) fx.folder(folder);
    // Rows of one size come in the folder's listing order, which the host decides.
    auto rows = reported();
    // Both sides are sorted because every row here has the same size.
    for (auto& [name, apps] : rows) std::sort(apps.begin(), apps.end());
    auto expected = c.reported;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, (Reported{{"Uninstalled App Data (Roaming)", expected}})) << c.what;
  }
}

// Tool managers install per user, with no uninstall entry, and keep what they installed in their
// own folders: those folders, and any folder a folder of the user's PATH lies in, are installed.
TEST_F(AppLeftovers, ToolManagersAndFoldersOnThePathAreInstalled) {
  packages("Some.App_1\n");
  // %TOOLS% in the stored Path expands to this folder, which is ExpandedTool.
  fx.env.set("TOOLS", fx.win("Users/ana/AppData/Local/ExpandedTool"));
  struct Case {
    const char* what;
    std::optional<std::string> stored;     // the user's Path in the registry
    std::optional<std::string> inherited;  // this program's PATH
    std::vector<std::string> reported;
  };
  const std::string local_data = fx.win("Users/ana/AppData/Local");
  const std::string roaming_data = fx.win("Users/ana/AppData/Roaming");
  // The five folders a PATH entry can hide. The tool-manager folders created below appear in no
  // case's expected list, so they are never reported.
  const std::vector<std::string> every = {"CliTool", "ExpandedTool", "GoneApp", "OtherTool", "QuotedTool"};
  // In the stored case, %TOOLS%\bin names ExpandedTool, lower-case clitool matches CliTool, the
  // quoted entry names QuotedTool and the empty entries are skipped. In the inherited case, an
  // entry naming the folder itself (OtherTool) or ending in a backslash also counts. In the last
  // case, the Local folder itself, an unexpanded variable, a relative entry, GoneAppX and
  // POSIX-style entries hide nothing.
  const Case cases[] = {
      {"no PATH", std::nullopt, std::nullopt, every},
      {"the stored Path, variables expanded, in any letter case and in quotes",
       "%TOOLS%\\bin;" + local_data + "\\clitool\\bin;\"" + roaming_data + "\\QuotedTool\\bin\";;",
       std::nullopt,
       {"GoneApp", "OtherTool"}},
      {"the inherited PATH",
       std::nullopt,
       roaming_data + "\\OtherTool;" + local_data + "\\CliTool\\bin\\",
       {"ExpandedTool", "GoneApp", "QuotedTool"}},
      {"entries that name no folder inside one",
       local_data + ";%UNSET%\\GoneApp\\bin;GoneApp\\bin;" + local_data + "\\GoneAppX\\bin;/usr/bin:/bin",
       "/usr/local/bin:/usr/bin", every},
  };
  for (const char* name :
       {"pipx", "Volta", "mise", "hatch", "fnm_multishells", "Coursier", "GoneApp", "CliTool", "ExpandedTool"}) {
    fx.file("Users/ana/AppData/Local/" + std::string(name) + "/data.bin", kLeftoverMinimumBytes);
  }
  // A pipx venv with its metadata file, inside the pipx folder that is never reported.
  fx.text("Users/ana/AppData/Local/pipx/venvs/black/pipx_metadata.json", "{}");
  // Roaming gets the two PATH targets and three more tool-manager folders, and those three are
  // never reported either.
  for (const char* name : {"OtherTool", "QuotedTool", "Composer", "cabal", "stack"}) roaming(name);
  for (const auto& c : cases) {
    // A fresh registry for each case, so a Path stored by one case is gone in the next.
    testing::MemoryRegistry stored;
    if (c.stored)
      stored.add(RegistryRoot::CurrentUser, "Environment", testing::reg_sz("Path", *c.stored, platform::kRegExpandSz));
    platform::Platform with_path{
        .env = fx.env, .fs = fx.fs, .clock = fx.clock, .processes = programs, .registry = stored};
    // The inherited PATH comes only from the environment, independent of the stored Path.
    if (c.inherited) fx.env.set("PATH", *c.inherited);
    else fx.env.unset("PATH");
    std::vector<std::string> rows;
    const Json found = scan_app_leftovers(with_path, fx.home, fx.progress, false);
    for (const auto& item : found["items"]) {
      for (const auto& row : item["subItems"]) rows.push_back(row["name"]);
    }
    // Rows of all areas are merged and sorted, since Roaming and Local rows mix here.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, c.reported) << c.what;
  }
}

TEST_F(AppLeftovers, StoreFoldersCountOnlyWhenThePackageQuerySucceeded) {
  // Two installed families; the second is spelled in a different letter case from the one the
  // query prints.
  fx.file("Users/ana/AppData/Local/Packages/Microsoft.Calc_8wekyb3d8bbwe/d.bin", kLeftoverMinimumBytes);
  fx.file("Users/ana/AppData/Local/Packages/MICROSOFT.PHOTOS_8wekyb3d8bbwe/d.bin", kLeftoverMinimumBytes);
  // No printed family matches this folder, so it is the one Store folder reported, under its own
  // area.
  fx.file("Users/ana/AppData/Local/Packages/Old.Game_abc/d.bin", kLeftoverMinimumBytes);
  roaming("OldGameHelper");
  // A package's name before its '_' counts as installed: this is the Spotify package's data.
  roaming("SpotifyMusic");
  // The output has CRLF line ends, surrounding spaces and a blank line; the expected results show
  // these are trimmed or skipped.
  const std::string printed = "Microsoft.Calc_8wekyb3d8bbwe\r\n  Microsoft.Photos_8wekyb3d8bbwe \r\n\r\nSpotify_zp\r\n";
  struct Case {
    const char* what;
    std::optional<ProcessOutput> query;
    Reported expected;
  };
  // Only a query that exits with 0 and prints valid, non-empty UTF-8 counts. In every other case
  // the Store area is absent, and the roaming folder that the family name before '_' had hidden is
  // reported as well.
  const Case cases[] = {
      {"a family in another letter case is the same package",
       ProcessOutput{0, printed, ""},
       {{"Uninstalled App Data (Roaming)", {"OldGameHelper"}}, {"Uninstalled Store App Data", {"Old.Game_abc"}}}},
      {"a failed query lists nothing",
       ProcessOutput{1, printed, "Get-AppxPackage failed"},
       {{"Uninstalled App Data (Roaming)", {"OldGameHelper", "SpotifyMusic"}}}},
      {"nor does one that cannot start",
       std::nullopt,
       {{"Uninstalled App Data (Roaming)", {"OldGameHelper", "SpotifyMusic"}}}},
      {"nor one that prints no valid UTF-8",
       ProcessOutput{0, printed + "\xff\r\n", ""},
       {{"Uninstalled App Data (Roaming)", {"OldGameHelper", "SpotifyMusic"}}}},
      {"nor one that prints nothing",
       ProcessOutput{0, "", ""},
       {{"Uninstalled App Data (Roaming)", {"OldGameHelper", "SpotifyMusic"}}}},
  };
  for (const auto& c : cases) {
    // Erased first, so a case without query output leaves PowerShell unable to start instead of
    // keeping the previous case's answer.
    programs.answers.erase(kPowerShell);
    if (c.query) programs.answers[kPowerShell] = *c.query;
    EXPECT_EQ(reported(), c.expected) << c.what;
  }
}

TEST_F(AppLeftovers, AreasComeInTheirOrderEachOnlyWithRows) {
  packages("Some.App_1\n");
  // With nothing to report, the category still has size 0 and an empty items array.
  EXPECT_EQ(scan(), Json::parse(R"({"size":0,"items":[]})"));

  fx.file("Users/ana/AppData/Local/Packages/Gone.App_1/d.bin", kLeftoverMinimumBytes);
  fx.file("Users/ana/AppData/Local/OldTool/d.bin", kLeftoverMinimumBytes);
  roaming("OldEditor");
  // Areas come as Roaming, Local, Store, and an area with no rows is left out entirely.
  EXPECT_EQ(reported(), (Reported{{"Uninstalled App Data (Roaming)", {"OldEditor"}},
                                  {"Uninstalled App Data (Local)", {"OldTool"}},
                                  {"Uninstalled Store App Data", {"Gone.App_1"}}}));
  // Store rows are confirmed while roaming rows are review, and the Store area's path has no
  // trailing backslash.
  EXPECT_EQ(scan()["items"][2]["subItems"][0]["confidence"], "confirmed");
  EXPECT_EQ(scan()["items"][2]["path"], fx.win("Users/ana/AppData/Local/Packages"));
}

// Crash dumps are a system junk row; reported here too, every byte would count twice.
TEST_F(AppLeftovers, AFolderAKnownLocationRowCountsIsNoLeftover) {
  packages("Some.App_1\n");
  // Seven times the threshold, far above it, yet never a row.
  fx.file("Users/ana/AppData/Local/CrashDumps/app.exe.1234.dmp", 7 * kLeftoverMinimumBytes);
  fx.file("Users/ana/AppData/Local/OldTool/d.bin", kLeftoverMinimumBytes);
  EXPECT_EQ(reported(), (Reported{{"Uninstalled App Data (Local)", {"OldTool"}}}));
}

TEST_F(AppLeftovers, ACancelledScanReportsNothingMore) {
  roaming("OldEditor");
  // Set before scanning. The roaming folder qualifies by size, yet items stays an empty array.
  fx.cancel = true;
  EXPECT_EQ(scan()["items"], Json::array());
}

}  // namespace
}  // namespace kelpa
