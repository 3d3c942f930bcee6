// The known-location lists: where their folders land for a given environment, and that every
// display name they show has its catalogue text.
#include <gtest/gtest.h>

#include <set>

#include "base/win_path.h"
#include "scanners/catalog.h"
#include "scanners/locations/ai_app_cache_targets.h"
#include "scanners/locations/ai_cache_locations.h"
#include "scanners/locations/ai_tool_log_targets.h"
#include "scanners/locations/antigravity_recording_targets.h"
#include "scanners/locations/browser_app_cache_targets.h"
#include "scanners/locations/creative_cache_targets.h"
#include "scanners/locations/developer_cache_locations.h"
#include "scanners/locations/gemini_nano_model_target.h"
#include "scanners/locations/ide_cache_targets.h"
#include "scanners/locations/known_folders.h"
#include "scanners/locations/system_junk_locations.h"
#include "scanners/locations/vm_image_targets.h"
#include "support/fakes.h"

namespace kelpa {
namespace {

using testing::MapEnvironment;

constexpr std::string_view kHome = "C:\\Users\\me";

// Looks up the path of the first row with the given display name. When no row matches, it returns
// a marker text instead of failing, so the EXPECT_EQ that follows prints which name was missing.
template <class Row>
std::string path_named(const std::vector<Row>& rows, std::string_view name) {
  for (const auto& row : rows) {
    if (row.name == name) return row.path;
  }
  return "(no row " + std::string(name) + ")";
}

// Every list the scan shows, by list name, as (display name) lists.
std::vector<std::pair<std::string, std::vector<std::string>>> every_list(const MapEnvironment& env) {
  // The lambda is generic because the tables return different row types; all it needs from a row
  // is a name field.
  auto names = [](const auto& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.name);
    return out;
  };
  // Eleven lists. The last one is built by hand from the Gemini model target and two names the
  // scanners produce themselves, so their catalogue text gets checked as well.
  return {
      {"system junk", names(system_junk_locations(env, kHome))},
      {"developer caches", names(developer_cache_locations(env, kHome))},
      {"AI caches", names(ai_cache_locations(env, kHome))},
      {"IDE caches", names(ide_cache_targets(env, kHome))},
      {"AI apps", names(ai_app_cache_targets(env, kHome))},
      {"AI tool logs", names(ai_tool_log_targets(env, kHome))},
      {"recordings", names(antigravity_recording_targets(env, kHome))},
      {"creative", names(creative_cache_targets(env, kHome))},
      {"browsers and apps", names(browser_app_cache_targets(env, kHome))},
      {"VM images", names(vm_image_targets(env, kHome))},
      {"scanners' own items",
       {gemini_nano_model_target(env, kHome).name, "Oversized Editor History", "Orphaned Editor Workspaces"}},
  };
}

TEST(LocationTables, EveryDisplayNameHasItsExplanationAndIsUniqueInItsList) {
  MapEnvironment env;
  size_t lists_with_rows = 0;
  // Duplicates are checked only within one list, because each list gets a fresh set; the same name
  // may appear in two different lists.
  for (const auto& [list, names] : every_list(env)) {
    if (!names.empty()) ++lists_with_rows;
    std::set<std::string> seen;
    for (const auto& name : names) {
      EXPECT_TRUE(item_description(name).has_value()) << list << ": no catalogue text for \"" << name << "\"";
      EXPECT_TRUE(seen.insert(name).second) << list << ": \"" << name << "\" twice";
    }
  }
  // The hand-built list always has three names, so this count proves that each of the ten tables
  // also yields at least one row when the environment is empty.
  EXPECT_EQ(lists_with_rows, 11u);
}

// Each case fixes which variables are set and the folder each sampled row must resolve to. With
// nothing set, the paths fall back to C:\Windows and to the AppData folders under kHome.
TEST(LocationTables, BuildFoldersFromTheEnvironmentWithTheirFallbacks) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> vars;
    std::string junk_windows_update, junk_user_temp, sdk_images, jan_models;
  };
  // In the third case ANDROID_HOME holds only a space, a tab and U+3000, which counts as blank, so
  // ANDROID_SDK_ROOT is used. Its leading space is kept exactly as given, which gives "
  // G:\sdk\system-images".
  const std::vector<Case> cases = {
      {"nothing set",
       {},
       "C:\\Windows\\SoftwareDistribution\\Download",
       "C:\\Users\\me\\AppData\\Local\\Temp",
       "C:\\Users\\me\\AppData\\Local\\Android\\Sdk\\system-images",
       "C:\\Users\\me\\AppData\\Roaming\\Jan\\data\\llamacpp\\models"},
      {"everything set",
       {{"WINDIR", "D:\\Win"}, {"LOCALAPPDATA", "E:\\L"}, {"APPDATA", "E:\\R"}, {"ANDROID_HOME", "F:\\sdk"}},
       "D:\\Win\\SoftwareDistribution\\Download",
       "E:\\L\\Temp",
       "F:\\sdk\\system-images",
       "E:\\R\\Jan\\data\\llamacpp\\models"},
      {"blank ANDROID_HOME gives way to ANDROID_SDK_ROOT",
       {{"ANDROID_HOME", " \t\u3000"}, {"ANDROID_SDK_ROOT", " G:\\sdk"}},
       "C:\\Windows\\SoftwareDistribution\\Download",
       "C:\\Users\\me\\AppData\\Local\\Temp",
       " G:\\sdk\\system-images",
       "C:\\Users\\me\\AppData\\Roaming\\Jan\\data\\llamacpp\\models"},
  };
  for (const auto& c : cases) {
    // A fresh environment for each case, so variables set by one case never leak into the next.
    MapEnvironment env;
    for (const auto& [name, value] : c.vars) env.set(name, value);
    auto junk = system_junk_locations(env, kHome);
    EXPECT_EQ(path_named(junk, "Windows Update Cache"), c.junk_windows_update) << c.what;
    EXPECT_EQ(path_named(junk, "User Temp"), c.junk_user_temp) << c.what;
    EXPECT_EQ(path_named(developer_cache_locations(env, kHome), "Android SDK System Images"), c.sdk_images) << c.what;
    EXPECT_EQ(path_named(ai_cache_locations(env, kHome), "Jan Models"), c.jan_models) << c.what;
  }
}

// Every path a row makes is shown, copied into commands and written to the history: one
// separator, whatever the table's relative texts or the fallbacks use.
TEST(LocationTables, EveryFolderTheyMakeUsesBackslashesOnly) {
  // The check runs twice: once on the fallback paths with nothing set, and once with every
  // variable set.
  for (bool set : {false, true}) {
    MapEnvironment env;
    const std::pair<const char*, const char*> vars[] = {
        {"LOCALAPPDATA", "C:\\L"}, {"APPDATA", "C:\\R"}, {"WINDIR", "C:\\W"}, {"ANDROID_HOME", "C:\\sdk"}};
    if (set) {
      for (const auto& [name, value] : vars) env.set(name, value);
    }
    std::vector<std::string> made;
    for (const auto& list :
         {system_junk_locations(env, kHome), developer_cache_locations(env, kHome), ai_cache_locations(env, kHome)}) {
      for (const auto& row : list) made.push_back(row.path);
    }
    // These tables return CacheTarget rows. Each sub path is joined onto its row's path with
    // win_path::join, so the joined results are checked for forward slashes too.
    for (const auto& list :
         {ide_cache_targets(env, kHome), ai_app_cache_targets(env, kHome), ai_tool_log_targets(env, kHome),
          antigravity_recording_targets(env, kHome), creative_cache_targets(env, kHome),
          browser_app_cache_targets(env, kHome), vm_image_targets(env, kHome),
          std::vector<CacheTarget>{gemini_nano_model_target(env, kHome)}}) {
      for (const auto& row : list) {
        made.push_back(row.path);
        for (const auto& part : row.sub_paths) made.push_back(win_path::join(row.path, part));
      }
    }
    for (const auto& folder : known_location_folders(env, kHome)) made.push_back(folder);
    // This guard keeps the separator check from passing vacuously if the tables came back nearly
    // empty.
    ASSERT_GT(made.size(), 100u);
    for (const auto& path : made) EXPECT_EQ(path.find('/'), std::string::npos) << path;
  }
}

TEST(LocationTables, BrowsersGiveTheirRecoveryDumpsRowThenTheirCacheRowOnOneFolder) {
  MapEnvironment env;
  auto rows = browser_app_cache_targets(env, kHome);
  // The fixed indexes below pin the table's order: the recovery-dump row comes first, the named
  // rows sit at 11 and 12, and the last row lists only crx_cache.
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows[0].name, "Chrome Recovery Dumps");
  EXPECT_EQ(rows[0].mode, CacheTargetMode::LevelDbLostFolders);
  EXPECT_EQ(rows[1].name, "Google Chrome");
  EXPECT_EQ(rows[1].mode, CacheTargetMode::ListedSubpaths);
  // Both rows point at the same folder but scan it in different modes. One collects LevelDB lost
  // folders with no sub paths; the other lists eight sub paths.
  EXPECT_EQ(rows[0].path, rows[1].path);
  EXPECT_EQ(rows[1].path, "C:\\Users\\me\\AppData\\Local\\Google\\Chrome\\User Data");
  EXPECT_EQ(rows[1].sub_paths.size(), 8u);
  EXPECT_TRUE(rows[0].sub_paths.empty());
  EXPECT_EQ(rows[11].name, "Vivaldi");
  EXPECT_EQ(rows[12].name, "Slack");
  EXPECT_EQ(rows[19].sub_paths, std::vector<std::string>{"crx_cache"});
}

TEST(LocationTables, EditorRowsAreNamedAfterTheirRoamingFolder) {
  // Only APPDATA is set, so roaming rows land under C:\R. The row at index 12 and the Gemini
  // target fall back to AppData\Local under kHome because LOCALAPPDATA is unset.
  MapEnvironment env{{"APPDATA", "C:\\R"}};
  auto rows = ide_cache_targets(env, kHome);
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_EQ(rows[1].name, "Code");
  EXPECT_EQ(rows[1].path, "C:\\R\\Code");
  EXPECT_EQ(rows[10].path, "C:\\R\\Sublime Text");
  EXPECT_EQ(rows[12].path, "C:\\Users\\me\\AppData\\Local\\Zed");
  EXPECT_EQ(gemini_nano_model_target(env, kHome).path,
            "C:\\Users\\me\\AppData\\Local\\Google\\Chrome\\User Data\\OptGuideOnDeviceModel");
}

}  // namespace
}  // namespace kelpa
