// Measuring the system junk, developer and AI cache rows, and keeping nested rows from counting
// each other.
#include "scanners/locations/known_location_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "scan/walkers.h"
#include "scanners/locations/ai_cache_locations.h"
#include "scanners/locations/developer_cache_locations.h"
#include "scanners/locations/maven_local_artifacts.h"
#include "scanners/locations/nested_candidates.h"
#include "scanners/locations/nuget_local_packages.h"
#include "scanners/locations/system_junk_locations.h"
#include "support/fixture_home.h"

namespace kelpa {
namespace {

using testing::FixtureHome;

// Row names in the order the rows are held.
std::vector<std::string> names(const std::vector<SubItem>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.name);
  return out;
}

// A sub-item goes when its path names another row's folder after separators, doubled slashes, "."
// parts and a trailing separator are evened out; letter case, the drive letter included, must
// match exactly. The Hub again row names the current row's own folder and is not treated as
// another row, so the huggingface folder itself is kept.
TEST(DropNestedCandidates, DropsOnlySubItemsThatAreAnotherRowsFolder) {
  const std::vector<CacheLocation> rows = {{"C:\\h\\.cache/huggingface", "Hub", Reclaim::Costly},
                                           {"C:\\h\\.cache/huggingface/xet", "Xet", Reclaim::Free},
                                           {"C:\\h\\.cache\\huggingface\\", "Hub again", Reclaim::Costly}};
  struct Case {
    std::string sub_item_path;
    bool dropped;
  };
  const std::vector<Case> cases = {
      {"C:\\h\\.cache/huggingface\\xet", true},
      {"C:/h//.cache/./huggingface/xet/", true},
      {"C:\\h\\.cache/huggingface\\Xet", false},  // letters compare exactly
      {"c:\\h\\.cache/huggingface\\xet", false},
      {"C:\\h\\.cache/huggingface\\xet2", false},
      {"C:\\h\\.cache/huggingface\\hub", false},
      {"C:\\h\\.cache\\huggingface", false},  // the current row's own folder is no other row
  };
  for (const auto& c : cases) {
    // The candidate sits between two other sub-items, so a drop must also keep their order.
    std::vector<SubItem> items = {{"a", "C:\\h\\first", 1, "file", ""},
                                  {"x", c.sub_item_path, 2, "directory", ""},
                                  {"b", "C:\\h\\last", 3, "file", ""}};
    drop_nested_candidates(items, rows, rows[0]);
    EXPECT_EQ(names(items),
              c.dropped ? (std::vector<std::string>{"a", "b"}) : (std::vector<std::string>{"a", "x", "b"}))
        << c.sub_item_path;
  }
  std::vector<SubItem> items = {{"x", "C:\\h\\.cache/huggingface\\xet", 2, "directory", ""}};
  // With no rows to compare against, nothing is dropped.
  drop_nested_candidates(items, {}, rows[0]);
  EXPECT_EQ(items.size(), 1u);
}

// xet lies inside the Hub folder yet has its own row. With CountedOnce its 1500 bytes count only
// there, leaving Hub at 4000 with the single sub-item hub. The 0-byte token and whisper file give
// neither a row nor an item, so the total is 4000 + 1500 = 5500.
TEST(KnownLocationItems, CountsTheXetFolderOnceUnderItsOwnRow) {
  FixtureHome home;
  home.file("Users/ana/.cache/huggingface/hub/models--gpt2/blobs/abc", 4000);
  home.file("Users/ana/.cache/huggingface/xet/chunks/c1", 1500);
  home.file("Users/ana/.cache/huggingface/token", 0);
  home.file("Users/ana/.cache/whisper/base.pt", 0);
  auto category = measure_locations(home.platform, ai_cache_locations(home.env, home.home), home.progress, false,
                                    NestedRows::CountedOnce);
  ASSERT_EQ(category.items.size(), 2u);
  EXPECT_EQ(category.items[0].category_name, "Hugging Face Hub Cache");
  EXPECT_EQ(category.items[0].size, 4000u);
  EXPECT_EQ(names(category.items[0].sub_items), (std::vector<std::string>{"hub"}));
  EXPECT_EQ(category.items[0].reclaim, Reclaim::Costly);
  EXPECT_EQ(category.items[1].category_name, "Hugging Face Xet Cache");
  EXPECT_EQ(category.items[1].size, 1500u);
  EXPECT_EQ(category.items[1].reclaim, Reclaim::Free);
  EXPECT_EQ(category.size, 5500u);
}

// Rows given only a path and a name measure as Free. Sub-items sort largest first, so the 20-byte
// sub folder leads the 10-byte a.tmp, and the empty and missing folders give no item.
TEST(KnownLocationItems, JunkRowsAreFreeAndEmptyRowsGiveNoItem) {
  FixtureHome home;
  home.file("t/a.tmp", 10);
  home.file("t/sub/b.tmp", 20);
  home.folder("empty");
  auto category = measure_locations(
      home.platform,
      {{home.win("t"), "User Temp"}, {home.win("empty"), "Crash Dumps"}, {home.win("none"), "Internet Cache"}},
      home.progress, false);
  ASSERT_EQ(category.items.size(), 1u);
  EXPECT_EQ(category.items[0].path, home.win("t"));
  EXPECT_EQ(names(category.items[0].sub_items), (std::vector<std::string>{"sub", "a.tmp"}));
  EXPECT_EQ(category.items[0].reclaim, Reclaim::Free);
  EXPECT_EQ(category.size, 30u);
}

// Each row's sub-item names, sorted, by row name.
std::map<std::string, std::vector<std::string>> offered(const ScanCategory& category) {
  // One entry per category name; a later item with the same name would replace the earlier one.
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& item : category.items) {
    auto& rows = out[item.category_name];
    rows = names(item.sub_items);
    std::sort(rows.begin(), rows.end());
  }
  return out;
}

// A tool's folder keeps the user's tokens, settings and stored data beside its caches; each row
// offers only what its tool documents as downloaded or rebuilt by itself.
TEST(KnownLocationItems, EachToolRowOffersOnlyWhatTheToolRecreates) {
  FixtureHome home;
  // WINDIR points the system junk rows at the fixture's Windows folder.
  home.env.set("WINDIR", home.win("Windows"));
  const std::string local = "Users/ana/AppData/Local/";
  // Each tool folder gets both what the tool rebuilds and what the user keeps, at 100 bytes each.
  for (const char* file :
       {"deno/deps/https/deno.land/x.js", "deno/npm/registry.npmjs.org/a/1.0/a.tgz", "deno/gen/file/x.js",
        "deno/location_data/abc/local_storage", "deno/location_data/abc/kv.sqlite3",
        "Pub/Cache/hosted/pub.dev/http-1.0/lib/http.dart", "Pub/Cache/git/cache/x",
        "Pub/Cache/global_packages/fvm/pubspec.lock", "Pub/Cache/bin/fvm.bat", "Microsoft/Windows/INetCache/IE/x.htm",
        "Microsoft/Windows/INetCache/Low/y.htm", "Microsoft/Windows/INetCache/Content.Outlook/AB12CD/report.docx",
        "pnpm/store/v11/files/00/abc", "pnpm/store/v11/index.db",
        "pnpm/store/v11/links/@/cowsay/1.6.0/17b1/node_modules/cowsay/cli.js", "pnpm/store/v11/projects/08af",
        "pnpm/store/v10/index/ab/c.json", "pnpm/store/v10/Links/@/a/1.0/9f/node_modules/a/index.js",
        "pnpm/store/v3/files/01/def"}) {
    home.file(local + file, 100);
  }
  for (const char* file : {".cache/huggingface/hub/models--gpt2/blobs/abc", ".cache/huggingface/datasets/x/y.arrow",
                           ".cache/huggingface/token", ".cache/huggingface/stored_tokens",
                           ".cache/huggingface/accelerate/default_config.yaml", ".cache/huggingface/xet/chunks/c"}) {
    home.file(std::string("Users/ana/") + file, 100);
  }
  const std::string optimization =
      "Windows/ServiceProfiles/NetworkService/AppData/Local/Microsoft/Windows/DeliveryOptimization/";
  for (const char* file : {"Cache/x", "Logs/dosvc.etl", "State/dosvcState.dat"}) home.file(optimization + file, 100);

  // The three lists are measured separately and then merged. std::map::insert keeps an existing
  // key, so a name found in two lists keeps its first rows.
  auto rows = offered(
      measure_locations(home.platform, developer_cache_locations(home.env, home.home), home.progress, false));
  auto ai = offered(measure_locations(home.platform, ai_cache_locations(home.env, home.home), home.progress, false,
                                      NestedRows::CountedOnce));
  auto junk = offered(
      measure_locations(home.platform, system_junk_locations(home.env, home.home), home.progress, false));
  rows.insert(ai.begin(), ai.end());
  rows.insert(junk.begin(), junk.end());

  // These seven are the only rows with content, so no other catalogue row may yield an item. Left
  // out: pnpm's links, projects and v10 Links, Deno's location_data, Pub's global_packages and
  // bin, the Hugging Face tokens and accelerate config, Content.Outlook in INetCache, and Delivery
  // Optimization's State. pnpm's v3 is offered whole, while v10 and v11 are split.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"pnpm Store", {"v10\\index", "v11\\files", "v11\\index.db", "v3"}},
      {"Deno Cache", {"deps", "gen", "npm"}},
      {"Dart & Flutter Pub Cache", {"git", "hosted"}},
      {"Hugging Face Hub Cache", {"datasets", "hub"}},
      {"Hugging Face Xet Cache", {"chunks"}},
      {"Internet Cache", {"IE", "Low"}},
      {"Delivery Optimization Cache", {"Cache", "Logs"}},
  };
  EXPECT_EQ(rows, expected);
}

// What was written in the last day may still be in use: a Temp item is judged by the newest time
// anywhere inside it, and one written after the clock counts as new. So with the skip names on too,
// though the measuring walk then leaves node_modules and .git folders unread.
TEST(KnownLocationItems, TempRowsLeaveOutWhatWasWrittenInTheLastDay) {
  FixtureHome home;
  home.env.set("WINDIR", home.win("Windows"));
  // clock.wall is the fixture's present time; old is three days back and young one hour back.
  const uint64_t now = home.clock.wall;
  const uint64_t old = now - 3 * 86'400, young = now - 3'600;
  const std::string temp = "Users/ana/AppData/Local/Temp/";
  const std::vector<std::pair<std::string, uint64_t>> files = {
      {temp + "old.tmp", old},
      {temp + "young.tmp", young},
      {temp + "future.tmp", now + 3'600},
      {temp + "Outlook Temp/report-draft.docx", young},
      {temp + "setup-old/deep/a.bin", old},
      {temp + "unpacked/deep/new.bin", now - 86'000},
      {temp + "unpacked/old.bin", old},
      {temp + "npm-1234/node_modules/pkg/index.js", young},
      {temp + "npm-1234/package.json", old},
      {temp + "clone/.git/objects/ab/cdef", young},
      {temp + "clone/README.md", old},
      {"Windows/Temp/old.log", old},
      {"Windows/Temp/new.log", young},
  };
  // All files are made first, because making a file updates its folder's write time; only then are
  // the times set.
  for (const auto& [file, _] : files) home.file(file, 100);
  for (const auto& [file, time] : files) {
    testing::set_written_at(home.host(file), time);
    // Each folder from the file's parent up to, but not including, Local or Windows is set old, so
    // only the file times decide.
    for (auto folder = home.host(file).parent_path();
         folder != home.host("Users/ana/AppData/Local") && folder != home.host("Windows");
         folder = folder.parent_path()) {
      testing::set_written_at(folder, old);
    }
  }

  // Both skip settings must give the same rows: the young files under node_modules and .git still
  // keep npm-1234 and clone out.
  for (bool skip : {false, true}) {
    auto rows = offered(
        measure_locations(home.platform, system_junk_locations(home.env, home.home), home.progress, skip));

    // Left out: young.tmp, future.tmp (set after the clock), Outlook Temp, npm-1234, clone, and
    // unpacked. In unpacked, new.bin at now minus 86,000 s is 400 s inside the day, so the folder
    // stays though old.bin beside it is three days old.
    EXPECT_EQ(rows["User Temp"], (std::vector<std::string>{"old.tmp", "setup-old"})) << "skip " << skip;
    // new.log is an hour old and stays.
    EXPECT_EQ(rows["Windows Temp"], (std::vector<std::string>{"old.log"})) << "skip " << skip;
  }
}

// Maven keeps `_remote.repositories` beside what it resolves; what no remote gave stays, and the
// folders around it are offered in parts.
TEST(KnownLocationItems, MavenRepositoryLeavesOutWhatCameFromNoRemote) {
  FixtureHome home;
  const std::string repo = "Users/ana/.m2/repository/";
  // Writes the artifact file and, when a record is given, the _remote.repositories beside it.
  auto artifact = [&](const std::string& folder, const std::string& file, const char* record, size_t bytes) {
    home.file(repo + folder + "/" + file, bytes);
    if (record) home.text(repo + folder + "/_remote.repositories", record);
  };
  artifact("junit/junit/4.13", "junit-4.13.jar", "#NOTE: internal\njunit-4.13.jar>central=\njunit-4.13.pom>central=\n",
           5000);
  // The 19.3 record names an empty remote, so that version stays and the ojdbc8 folder is offered
  // only through 21.1 and 21.10.
  artifact("com/oracle/ojdbc8/19.3", "ojdbc8-19.3.jar", "#Mon Jan 01\r\nojdbc8-19.3.jar>=\r\n", 9000);
  artifact("com/oracle/ojdbc8/21.1", "ojdbc8-21.1.jar", "ojdbc8-21.1.jar>central=\n", 4000);
  artifact("com/oracle/ojdbc8/21.10", "ojdbc8-21.10.jar", "ojdbc8-21.10.jar>central=\n", 2000);
  // Deeper than a walk from com reaches, though not than one from com\deep.
  home.file(repo + "com/deep/1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/notes.txt", 700);
  artifact("com/google/g/1.0", "g-1.0.pom", "g-1.0.pom>central=\n", 3000);
  // With no record at all, own stays, so com is offered only in parts.
  artifact("com/acme/own/1.0", "own-1.0.jar", nullptr, 9000);
  // One file with no remote keeps the whole version folder, which leaves nothing in org to offer.
  artifact("org/mixed/m/2.0", "m-2.0.jar", "m-2.0.jar>=\nm-2.0.pom>central=\n", 9000);

  auto category = measure_locations(home.platform, developer_cache_locations(home.env, home.home), home.progress,
                                    false);

  ASSERT_EQ(category.items.size(), 1u);
  // Folders holding nothing that stays are offered whole: junit, com\google and com\deep. 21.1 and
  // 21.10 stay separate rows, so one name being a prefix of the other does not merge them.
  EXPECT_EQ(offered(category)["Maven Repository"],
            (std::vector<std::string>{"com\\deep", "com\\google", "com\\oracle\\ojdbc8\\21.1",
                                      "com\\oracle\\ojdbc8\\21.10", "junit"}));
  uint64_t sum = 0;
  for (const auto& row : category.items[0].sub_items) {
    sum += row.size;
    // A row's size must match a fresh on-disk walk of its own path, so com\deep's 700 bytes are
    // counted though they lie beyond a walk started at com.
    EXPECT_EQ(row.size, dir_size_on_disk(home.platform, row.path, 0)) << row.name;  // as its own walk counts it
  }
  EXPECT_EQ(category.items[0].size, sum);
  // The offered files come to 5000 + 4000 + 2000 + 3000 + 700 = 14700 plus their small records.
  // Any 9000-byte file that stays would push the sum past 16000.
  EXPECT_LT(sum, 16'000u);  // the offered files and their records, none of what stays
}

// Comment lines are skipped. An entry with nothing between > and = names no remote, and a record
// with no entry at all, whether only a comment or empty, also counts as naming none. A named
// remote such as my-nexus counts, with CRLF endings as well.
TEST(MavenLocalArtifacts, ARecordNamesNoRemoteWhenAnyFileHasNone) {
  const std::pair<const char*, bool> cases[] = {
      {"#note\nx.jar>central=\nx.pom>central=\n", false},
      {"x.jar>=\nx.pom>central=\n", true},
      {"x.jar>my-nexus=\r\n", false},
      {"#only a comment\n", true},
      {"", true},
  };
  for (const auto& [text, none] : cases) EXPECT_EQ(names_no_remote(text), none) << text;
}

// NuGet records in each package's `.nupkg.metadata` where it was restored from; a package from a
// folder feed, or with no record, stays, and the package folder around it is offered in parts.
TEST(KnownLocationItems, NuGetPackagesLeaveOutWhatNoFeedGivesBack) {
  FixtureHome home;
  const std::string packages = "Users/ana/.nuget/packages/";
  // Writes a 5000-byte package.nupkg and, when a source is given, a .nupkg.metadata whose JSON
  // source field holds it.
  auto package = [&](const std::string& folder, const char* source) {
    home.file(packages + folder + "/" + "package.nupkg", 5000);
    if (source) {
      home.text(packages + folder + "/.nupkg.metadata",
                std::string(R"({"version": 2, "contentHash": "abc=", "source": ")") + source + "\"}");
    }
  };
  package("newtonsoft.json/13.0.3", "https://api.nuget.org/v3/index.json");
  package("ana.legacy/1.0.0", "C:\\\\feeds\\\\legacy\\\\");
  package("ana.legacy/2.0.0", "https://pkgs.dev.azure.com/ana/_packaging/feed/nuget/v3/index.json");
  package("acme.private/1.0.0", nullptr);

  auto category = measure_locations(home.platform, developer_cache_locations(home.env, home.home), home.progress,
                                    false);

  ASSERT_EQ(category.items.size(), 1u);
  // newtonsoft.json came from an http feed and is offered whole. ana.legacy 1.0.0 came from a
  // folder and stays, so only 2.0.0 is offered. acme.private has no record and stays.
  EXPECT_EQ(offered(category)["NuGet Packages"], (std::vector<std::string>{"ana.legacy\\2.0.0", "newtonsoft.json"}));
}

// Only a string source that is an http or https URL counts, with the scheme in any letter case.
// Drive paths, UNC shares, Unix paths, a missing source, an array source and text that is not JSON
// all count as no feed.
TEST(NuGetLocalPackages, OnlyAnHttpSourceIsAFeed) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"version":2,"contentHash":"x","source":"https://api.nuget.org/v3/index.json"})", true},
      {R"({"version":2,"contentHash":"x","source":"HTTP://nuget.example/v2"})", true},
      {R"({"version":2,"contentHash":"x","source":"C:\\feeds\\legacy"})", false},
      {R"({"version":2,"contentHash":"x","source":"\\\\server\\feed"})", false},
      {R"({"version":2,"contentHash":"x","source":"/home/ana/feed"})", false},
      {R"({"version":2,"contentHash":"x"})", false},
      {R"({"source":["https://api.nuget.org/v3/index.json"]})", false},
      {"https://api.nuget.org/v3/index.json", false},
  };
  for (const auto& [text, feed] : cases) EXPECT_EQ(restored_from_feed(text), feed) << text;
}

}  // namespace
}  // namespace kelpa
