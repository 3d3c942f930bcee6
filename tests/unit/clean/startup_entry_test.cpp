// Removing a dead startup entry through clean_files: the backup export is written byte for byte,
// reaches the Recycle Bin, and only then is the value deleted; every failure before that leaves
// the registry as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "clean/startup_backup.h"
#include "clean/startup_entry_removal.h"
#include "support/fakes.h"
#include "support/registry_values.h"

#ifndef _WIN32
#include "clean/clean_files.h"
#include "clean_fixture.h"
#endif

namespace kelpa {
namespace {

namespace fs = std::filesystem;
using platform::RegistryValue;

// The Run key under the current user's hive; the backup names it under HKEY_CURRENT_USER, and the
// RunOnce list is the same path with "Once" appended.
const std::string kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Each value line is the quoted name, "=hex(n):" and the data as comma-separated two-digit
// lowercase hex bytes; REG_EXPAND_SZ gets hex(2) and every other type hex(1).
TEST(StartupBackup, TheExportTextByteForByte) {
  struct Case {
    const char* what;
    RegistryValue value;
    std::string line;
  };
  // The reg_sz data "C:\a" comes out as ten bytes, two per character plus two closing zero bytes.
  // Backslashes are doubled before quotes are escaped, so say \"hi" becomes say \\\"hi\"; the
  // other order would also double the backslash added for each quote.
  const Case cases[] = {
      {"backslash doubled, REG_SZ as hex(1)", testing::reg_sz("a\\b", "C:\\a"),
       "\"a\\\\b\"=hex(1):43,00,3a,00,5c,00,61,00,00,00"},
      {"quotes escaped after the backslashes, REG_EXPAND_SZ as hex(2)",
       testing::reg_sz("say \\\"hi\"", "%A%", platform::kRegExpandSz),
       "\"say \\\\\\\"hi\\\"\"=hex(2):25,00,41,00,25,00,00,00"},
      {"any other type as hex(1), empty data as nothing", {"bin", platform::kRegBinary, ""}, "\"bin\"=hex(1):"},
      {"the default value", {"", platform::kRegDword, std::string("\xff\x00", 2)}, "\"\"=hex(1):ff,00"},
  };
  for (const auto& c : cases) {
    // Every text is the editor header line, a blank line, the bracketed key and the single value
    // line, each ended by CRLF.
    EXPECT_EQ(startup_backup_text(*startup_list("Run"), c.value),
              "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" + kRun + "]\r\n" + c.line + "\r\n")
        << c.what;
  }
  // substr(38) drops the 36-character header and its CRLF, so the compared text starts at the
  // blank line; type 1 with empty data gives "hex(1):" and nothing after it.
  EXPECT_EQ(startup_backup_text(*startup_list("RunOnce"), {"x", 1, ""}).substr(38),
            "\r\n[HKEY_CURRENT_USER\\" + kRun + "Once]\r\n\"x\"=hex(1):\r\n");
}

TEST(StartupBackup, FileNamesKeepLettersDigitsSpacesDashesAndUnderscores) {
  // The sanitized name sits between a fixed prefix and ".reg"; "a\b" becomes a_b.
  EXPECT_EQ(startup_backup_file_name("a\\b"), "Kelpa startup entry backup - a_b.reg");
  // Non-ASCII letters such as Ü and the CJK name stay; each other disallowed character, dots
  // included, becomes one underscore, so "..\..\evil" gives six; the four-byte character in the
  // smile case gives a single underscore, not one per byte; an empty name stays empty.
  const std::pair<std::string, std::string> cases[] = {
      {"Old Updater-2_x", "Old Updater-2_x"},
      {"..\\..\\evil", "______evil"},
      {"C:/x*?\"<>|", "C__x______"},
      {"Zoom:Ü", "Zoom_Ü"},
      {"日本語", "日本語"},
      {"tab\there", "tab_here"},
      {"smile \xF0\x9F\x99\x82", "smile _"},
      {"", ""},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(sanitize_name(name), safe) << name;
  // hex_bytes gives two lowercase digits per byte, zero bytes included.
  EXPECT_EQ(hex_bytes(std::string("\x00\x0a\xff", 3)), (std::vector<std::string>{"00", "0a", "ff"}));
}

// Each variable set overrides the fallback before it: home\AppData\Local\Temp, then
// LOCALAPPDATA\Temp, then TEMP, then TMP, which wins over all.
TEST(StartupBackup, TheUserTempFolderIsFoundAsWindowsFindsIt) {
  testing::MapEnvironment env;
  EXPECT_EQ(user_temp_folder(env, "C:\\Users\\ana"), "C:\\Users\\ana\\AppData\\Local\\Temp");
  env.set("LOCALAPPDATA", "D:\\Local");
  EXPECT_EQ(user_temp_folder(env, "C:\\Users\\ana"), "D:\\Local\\Temp");
  env.set("TEMP", "E:\\temp");
  EXPECT_EQ(user_temp_folder(env, "C:\\Users\\ana"), "E:\\temp");
  env.set("TMP", "F:\\tmp");
  EXPECT_EQ(user_temp_folder(env, "C:\\Users\\ana"), "F:\\tmp");
}

#ifndef _WIN32
// The backup file name that the value "a\b" gets under the naming rule above.
const std::string kBackupName = "Kelpa startup entry backup - a_b.reg";

// A home on drive C: with a temporary folder, a present program, and a Run list holding a dead
// value "a\\b" and a live one.
class StartupWorld {
 public:
  // The Run list holds "a\b" pointing at C:\a, where no file is made, and "Present" pointing at
  // the 10-byte program, in that order.
  StartupWorld() {
    f.folder("AppData/Local/Temp");
    f.file("Apps/present.exe", 10);
    registry.add(platform::RegistryRoot::CurrentUser, kRun, testing::reg_sz("a\\b", "C:\\a"));
    registry.add(platform::RegistryRoot::CurrentUser, kRun, testing::reg_sz("Present", f.windows("Apps/present.exe")));
  }
  // A Platform built from the fixture's parts with the MemoryRegistry and the fixture trash as
  // recycle bin; no trash list is given, and the result is dereferenced, so the call itself must
  // succeed while per-entry failures come back in errors.
  CleanResult clean(const std::string& path) {
    platform::Platform p{.env = f.env,
                         .fs = f.fs,
                         .clock = f.clock,
                         .remover = f.remover,
                         .recycle_bin = f.real_trash,
                         .registry = registry};
    return *clean_files(p, f.sink, {{path}, std::nullopt, false, {}});
  }
  // Value names in the order the registry lists them.
  std::vector<std::string> run_values() {
    std::vector<std::string> names;
    auto values = registry.values(platform::RegistryRoot::CurrentUser, kRun);
    for (const auto& v : *values) names.push_back(v.name);
    return names;
  }
  // Read in binary so CRLF line ends are compared as written.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  testing::CleanFixture f;
  testing::MemoryRegistry registry;
};

TEST(StartupRemoval, DeletesTheValueOnlyOnceItsBackupIsInTheRecycleBin) {
  StartupWorld w;
  auto& f = w.f;
  // The path is the list label followed by the value name.
  CleanResult result = w.clean("startup-reg://Run/a\\b");

  EXPECT_TRUE(result.errors.empty());
  // Removing a registry value frees no bytes, so both counters stay at zero.
  EXPECT_EQ(result.reclaimed_bytes, 0u);
  EXPECT_EQ(result.trashed_bytes, 0u);
  EXPECT_EQ(w.run_values(), (std::vector<std::string>{"Present"}));
  EXPECT_EQ(StartupWorld::read(f.trash_files() / kBackupName),
            "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" + kRun +
                "]\r\n\"a\\\\b\"=hex(1):43,00,3a,00,5c,00,61,00,00,00\r\n");
  EXPECT_FALSE(f.exists("AppData/Local/Temp/" + kBackupName));
  // The backup is written to the temp folder first and leaves it only through the remover, called
  // once with that path.
  EXPECT_EQ(f.remover.calls, (std::vector<std::string>{f.windows("AppData/Local/Temp/" + kBackupName)}));
}

TEST(StartupRemoval, EveryFailureBeforeTheDeletionLeavesTheValue) {
  const std::string backup = testing::CleanFixture::windows("AppData/Local/Temp/" + kBackupName);
  struct Case {
    const char* what;
    std::string path;
    std::string error;  // "" when nothing is recorded
    std::function<void(StartupWorld&)> prepare;
    bool backup_in_temp = false;
    bool backup_in_bin = false;
  };
  // List labels match case-sensitively, RunOnce is known but absent from the MemoryRegistry so it
  // cannot be opened, and a vanished value books nothing; the two flags mark where the backup is
  // left: in temp when the bin refuses it, in the bin when the value then cannot be deleted.
  const Case cases[] = {
      {"no list named", "startup-reg://Run", "Unrecognised startup entry."},
      {"another list", "startup-reg://Services/a\\b", "Unrecognised startup entry."},
      {"a label in another letter case", "startup-reg://run/a\\b", "Unrecognised startup entry."},
      {"a list that cannot be opened", "startup-reg://RunOnce/a\\b",
       "Couldn't open the startup list. Nothing was changed."},
      {"a value that has gone", "startup-reg://Run/vanished", ""},
      {"a program that is back", "startup-reg://Run/Present",
       "Skipped: this startup entry's program is present again. Nothing was changed."},
      {"no temporary folder for the backup", "startup-reg://Run/a\\b",
       "Couldn't save a backup of this startup entry. Nothing was changed.",
       [](StartupWorld& t) { fs::remove_all(t.f.host("Users/ana/AppData/Local/Temp")); }},
      {"a Recycle Bin that refuses the backup", "startup-reg://Run/a\\b",
       "Couldn't move this to the Recycle Bin (the Recycle Bin refused). Nothing was deleted.",
       [&](StartupWorld& t) { t.f.remover.refuse.insert(backup); }, true},
      {"a value that cannot be deleted", "startup-reg://Run/a\\b",
       "Couldn't remove this startup entry. Nothing was changed.",
       [](StartupWorld& t) { t.registry.undeletable.insert("a\\b"); }, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartupWorld w;
    if (c.prepare) c.prepare(w);

    CleanResult result = w.clean(c.path);

    // Path and message are compared together, so an error booked against another path also fails
    // the case.
    std::vector<std::pair<std::string, std::string>> errors;
    for (const auto& e : result.errors) errors.emplace_back(e.path, e.error);
    if (c.error.empty()) {
      EXPECT_TRUE(errors.empty());
    } else {
      EXPECT_EQ(errors, (std::vector<std::pair<std::string, std::string>>{{c.path, c.error}}));
    }
    // Every case starts from a fresh world and must end with both values present, in their
    // original order.
    EXPECT_EQ(w.run_values(), (std::vector<std::string>{"a\\b", "Present"}));
    EXPECT_EQ(w.f.exists("AppData/Local/Temp/" + kBackupName), c.backup_in_temp);
    EXPECT_EQ(fs::exists(w.f.trash_files() / kBackupName), c.backup_in_bin);
  }
}

// A program path with a %...% variable the environment does not set, or a lone % as in "Gone 50%",
// gets the unset-variable message; a bare program name gets the full-path message.
TEST(StartupRemoval, AValueThatCanNoLongerBeJudgedSaysWhyItStays) {
  const std::string unset =
      "Skipped: this startup entry's program path uses an environment variable that is not set, so Kelpa can't "
      "tell whether the program is missing. Nothing was changed.";
  const std::string relative =
      "Skipped: this startup entry doesn't name its program by a full path, so Kelpa can't tell whether it is "
      "missing. Nothing was changed.";
  const std::pair<std::string, std::string> cases[] = {
      {"%KELPA_UNSET_FOLDER%\\Gone\\app.exe --quiet", unset},
      {"C:\\Gone 50%\\app.exe", unset},
      {"gone.exe /background", relative},
  };
  for (const auto& [command, error] : cases) {
    SCOPED_TRACE(command);
    StartupWorld w;
    // The added value lands after the two existing ones and is still there after the skip.
    w.registry.add(platform::RegistryRoot::CurrentUser, kRun, testing::reg_sz("Odd", command));
    CleanResult result = w.clean("startup-reg://Run/Odd");
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].error, error);
    EXPECT_EQ(w.run_values(), (std::vector<std::string>{"a\\b", "Present", "Odd"}));
  }
}
#endif

}  // namespace
}  // namespace kelpa
