// Startup values whose program is gone: which program a value names, and the items of the scan.
#include "scanners/apps/startup_items.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "scanners/apps/startup_program.h"
#include "support/fixture_home.h"
#include "support/registry_values.h"

namespace kelpa {
namespace {

using platform::RegistryValue;
using testing::reg_sz;

// Fixture for startup_program_missing: the drive holds one real program, Apps/present.exe, so
// every other path in the cases names no file, and LOCALAPPDATA is set so that the expansion cases
// have a value to put in.
class StartupProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    fx.file("Apps/present.exe", 10);
    fx.env.set("LOCALAPPDATA", fx.win("Users/ana/AppData/Local"));
  }
  // Returns the program path when the value's program is absent, and nullopt when it is present or
  // when no local absolute path can be taken from the value.
  std::optional<std::string> missing(const RegistryValue& value) {
    return startup_program_missing(fx.env, fx.fs, value);
  }
  testing::FixtureHome fx;
};

// Each case pairs a value with the program it should report. For example, "\"C:...\\app.exe\"
// --minimized" gives the text between the quotes. nullopt means the value is not reported: the
// program exists, a variable is unset, a lone percent sign is present, the path is relative, a
// network path or on an absent drive, the command is empty, or the type is not a string.
TEST_F(StartupProgram, NamesTheMissingProgramOfEachKindOfCommand) {
  const std::string gone = fx.win("Program Files/Gone App/app.exe");
  struct Case {
    const char* what;
    RegistryValue value;
    std::optional<std::string> program;
  };
  const Case cases[] = {
      {"quoted, with arguments", reg_sz("a", std::string("\"") + gone + "\" --minimized"), gone},
      {"a quote without its partner runs to the end", reg_sz("a", std::string("\"") + gone), gone},
      {"unquoted up to the first .exe, its letter case kept", reg_sz("a", fx.win("Tools/Gone/APP.EXE") + " /silent"),
       fx.win("Tools/Gone/APP.EXE")},
      {"without .exe, the first word", reg_sz("a", fx.win("Tools/runner") + " --now"), fx.win("Tools/runner")},
      {"white space and NULs around", reg_sz("a", "  " + gone + "\t"), gone},
      {"variables expanded in REG_EXPAND_SZ", reg_sz("a", "%LOCALAPPDATA%\\Gone\\app.exe", platform::kRegExpandSz),
       fx.win("Users/ana/AppData/Local") + "\\Gone\\app.exe"},
      {"and in REG_SZ", reg_sz("a", "%LOCALAPPDATA%\\Gone\\app.exe"),
       fx.win("Users/ana/AppData/Local") + "\\Gone\\app.exe"},
      {"an unset variable", reg_sz("a", "%NO_SUCH_VARIABLE%\\app.exe"), std::nullopt},
      {"a lone percent sign", reg_sz("a", fx.win("Gone/50%.exe")), std::nullopt},
      {"a relative command", reg_sz("a", "rundll32.exe shell32.dll,Control_RunDLL"), std::nullopt},
      {"a network path", reg_sz("a", "\\\\server\\share\\app.exe"), std::nullopt},
      {"a drive that is not there", reg_sz("a", "Q:\\Gone\\app.exe"), std::nullopt},
      {"a program that is present", reg_sz("a", std::string("\"") + fx.win("Apps/present.exe") + "\" -x"),
       std::nullopt},
      {"an empty command", reg_sz("a", ""), std::nullopt},
      {"only white space", reg_sz("a", "   "), std::nullopt},
      {"empty quotes", reg_sz("a", "\"\" x"), std::nullopt},
      {"a NUL inside the program names no file as written",
       {"a", platform::kRegSz, testing::reg_sz_data(fx.win("Gone/tool")) + testing::reg_sz_data("x")},
       std::nullopt},
      {"REG_BINARY", {"a", platform::kRegBinary, testing::reg_sz_data(gone)}, std::nullopt},
      {"REG_DWORD", {"a", platform::kRegDword, std::string("\x01\x00\x00\x00", 4)}, std::nullopt},
      {"REG_MULTI_SZ", {"a", platform::kRegMultiSz, testing::reg_sz_data(gone) + std::string(2, '\0')}, std::nullopt},
  };
  // The label makes a failure name its case.
  for (const auto& c : cases) EXPECT_EQ(missing(c.value), c.program) << c.what;
}

// Appending one byte leaves the data one byte past its last whole character. That byte must change
// nothing: the same path is still reported.
TEST_F(StartupProgram, AnOddLastByteIsIgnored) {
  RegistryValue value = reg_sz("a", fx.win("Gone/app.exe"));
  value.data.push_back('\x41');
  EXPECT_EQ(missing(value), fx.win("Gone/app.exe"));
}

// startup_list matches names exactly and with their letter case. Only "Run" and "RunOnce" give an
// entry with its key; lower case, all capitals, other keys, an empty name and a trailing slash all
// give nullptr.
TEST(StartupLists, OnlyRunAndRunOnceAreLists) {
  EXPECT_EQ(startup_list("Run")->key, "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  EXPECT_EQ(startup_list("RunOnce")->key, "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
  for (const char* other : {"run", "RUNONCE", "Services", "", "Run/"}) EXPECT_EQ(startup_list(other), nullptr) << other;
}

// Four current-user values are added, one naming a present program, so three items are expected.
// Plain byte order would put "Zoom" before "adobe" ('Z' sorts before 'a'), so the expected order
// shows that names are compared without regard to letter case. Zoom from Run also comes before
// zoom from RunOnce.
TEST(StartupItems, OneFreeItemPerDeadValueOrderedByNameAcrossBothLists) {
  testing::FixtureHome fx;
  fx.file("Apps/present.exe", 10);
  testing::MemoryRegistry registry;
  const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  const std::string run_once = run + "Once";
  using Root = platform::RegistryRoot;
  registry.add(Root::CurrentUser, run, reg_sz("Zoom", fx.win("Gone/zoom.exe")));
  registry.add(Root::CurrentUser, run, reg_sz("Present", fx.win("Apps/present.exe")));
  registry.add(Root::CurrentUser, run_once, reg_sz("adobe", fx.win("Gone/adobe.exe")));
  registry.add(Root::CurrentUser, run_once, reg_sz("zoom", fx.win("Gone/zoom2.exe")));
  // The machine-wide list is never looked at.
  registry.add(Root::LocalMachine, run, reg_sz("Machine", fx.win("Gone/machine.exe")));
  // Unlike the fixture's own platform, this one carries the in-memory registry.
  platform::Platform platform{.env = fx.env, .fs = fx.fs, .clock = fx.clock, .registry = registry};

  Json category = scan_startup_items(platform);

  // Dead values free nothing measurable, so the category size and each item's size are 0, and
  // reclaim is "free".
  EXPECT_EQ(category["size"], 0);
  std::vector<std::string> paths;
  for (const auto& item : category["items"]) paths.push_back(item["path"]);
  EXPECT_EQ(paths, (std::vector<std::string>{"startup-reg://RunOnce/adobe", "startup-reg://Run/Zoom",
                                             "startup-reg://RunOnce/zoom"}));
  // Each item has one file sub-item that names the missing program followed by "(missing)".
  Json expected = {
      {"categoryName", "Zoom"},
      {"path", "startup-reg://Run/Zoom"},
      {"size", 0},
      {"subItems",
       {{{"name", "Starts " + fx.win("Gone/zoom.exe") + " (missing)"},
         {"path", "startup-reg://Run/Zoom"},
         {"size", 0},
         {"type", "file"}}}},
      {"explanation", std::string(kStartupExplanation)},
      {"reclaim", "free"},
  };
  // Index 1 is Zoom in the order shown above.
  EXPECT_EQ(category["items"][1], expected);
}

}  // namespace
}  // namespace kelpa
