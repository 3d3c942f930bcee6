/*
 * Tests for the scan path helpers, each run against a MapEnvironment fake for variables and, for
 * drive roots, a fake file system that answers drive types from a map. The tests check that the
 * home folder is taken from USERPROFILE, that the app data folders come from LOCALAPPDATA or
 * APPDATA or fall back below the home, that drive roots are filtered by type and by the system
 * drive, and that app names are normalized. Each case builds a fresh environment, so no variable
 * carries over between cases.
 */
#include "scan/path_helpers.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace kelpa {
namespace {

using testing::MapEnvironment;

TEST(HomeDir, UsesUserProfileUnchangedAndRefusesUnusableValues) {
  struct Case {
    std::optional<std::string> value;
    std::optional<std::string> home;
  };
  // A usable value is returned exactly as given, trailing separator included. "C:Users\\me" names
  // a drive but no root, so it is relative to that drive's current folder and is refused like the
  // other relative value.
  const Case cases[] = {
      {"C:\\Users\\me", "C:\\Users\\me"},
      {"C:\\Users\\me\\", "C:\\Users\\me\\"},
      {"\\\\server\\home\\me", "\\\\server\\home\\me"},
      {std::nullopt, std::nullopt},
      {"", std::nullopt},           // an empty home would make "" the folder every rule guards
      {"Users\\me", std::nullopt},  // relative: it would depend on the working folder
      {"C:Users\\me", std::nullopt},
  };
  for (const auto& c : cases) {
    MapEnvironment env;
    if (c.value) env.set("USERPROFILE", *c.value);
    // Streaming the raw value, or "<unset>", names the failing case in the test output.
    EXPECT_EQ(home_dir(env), c.home) << c.value.value_or("<unset>");
  }
}

TEST(AppDataPaths, FallBackBelowTheHomeFolder) {
  MapEnvironment env;
  const std::string rel = "Google/Chrome/User Data/OptGuideOnDeviceModel";
  // Forward slashes in the relative part come out as backslashes, joined below home\AppData\Local.
  EXPECT_EQ(local_appdata_path(env, "C:\\Users\\me", rel),
            "C:\\Users\\me\\AppData\\Local\\Google\\Chrome\\User Data\\OptGuideOnDeviceModel");
  EXPECT_EQ(roaming_appdata_path(env, "C:\\Users\\me", "Code"), "C:\\Users\\me\\AppData\\Roaming\\Code");
  env.set("LOCALAPPDATA", "E:\\Local");
  env.set("APPDATA", "");  // empty counts as unset
  // A non-empty LOCALAPPDATA replaces the home-based fallback entirely.
  EXPECT_EQ(local_appdata_path(env, "C:\\Users\\me", "x"), "E:\\Local\\x");
  EXPECT_EQ(roaming_appdata_path(env, "C:\\Users\\me", "x"), "C:\\Users\\me\\AppData\\Roaming\\x");
}

class DriveTypes final : public testing::NoFiles {
 public:
  std::map<char, platform::DriveType> types;
  // Only the first character of the root is looked up, so "D:\\" is answered by 'D', and any
  // letter missing from the map reports NoRootDir.
  platform::DriveType drive_type(std::string_view root) const override {
    auto it = types.find(root[0]);
    return it == types.end() ? platform::DriveType::NoRootDir : it->second;
  }
};

TEST(AttachedDriveRoots, KeepsFixedAndRemovableDrivesBesideTheSystemDrive) {
  using platform::DriveType;
  DriveTypes fs;
  fs.types = {{'C', DriveType::Fixed},  {'D', DriveType::Fixed}, {'E', DriveType::Removable},
              {'F', DriveType::Remote}, {'G', DriveType::CdRom}, {'H', DriveType::RamDisk}};
  struct Case {
    std::optional<std::string> system;
    std::vector<std::string> roots;
  };
  // Remote, CD-ROM and RAM disk drives are dropped in every case. Unset SystemDrive leaves C out,
  // so C acts as the default. "d:" drops D and keeps C, so the match ignores case.
  const Case cases[] = {
      {std::nullopt, {"D:\\", "E:\\"}}, {"d:", {"C:\\", "E:\\"}}, {"", {}},  // every root begins with the empty text
  };
  for (const auto& c : cases) {
    MapEnvironment env;
    if (c.system) env.set("SystemDrive", *c.system);
    EXPECT_EQ(attached_drive_roots(env, fs), c.roots) << c.system.value_or("<unset>");
  }
}

TEST(NormalizeAppName, KeepsAsciiLettersAndDigits) {
  // Spaces and punctuation are dropped and letters are lowercased.
  EXPECT_EQ(normalize_app_name("Visual Studio Code"), "visualstudiocode");
  EXPECT_EQ(normalize_app_name("Node.js 18"), "nodejs18");
  // Every byte of a multi-byte UTF-8 sequence is dropped, so a name with no ASCII letters or
  // digits normalizes to empty.
  EXPECT_EQ(normalize_app_name("\xC3\xA9t\xC3\xA9"), "t");
  EXPECT_EQ(normalize_app_name("\xC3\xA9\xC3\xA9"), "");
}

}  // namespace
}  // namespace kelpa
