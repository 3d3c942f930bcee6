// Orphaned tool caches: real tool folders with their settings beside their downloads, real project
// folders, times set on the files, and the program lookup as the platform does it (a PATH search
// here, with stand-ins for the tools that are still installed).
#include "scanners/tools/orphaned_tool_caches.h"

#include <gtest/gtest.h>

#include "project_tree.h"
#include "scanners/outside/outside_tool.h"

namespace kelpa {
namespace {

// A lookup that cannot tell, as where.exe that hangs past its time-out or cannot start.
class LookupFails final : public platform::ProcessRunner {
 public:
  Expected<platform::ProcessOutput, platform::IoError> run(std::string_view, const std::vector<std::string>&,
                                                           uint64_t) override {
    return platform::not_available();
  }
  Expected<std::optional<std::string>, platform::IoError> find_program(std::string_view, uint64_t) override {
    return platform::io_failure("did not end within 10000 ms");
  }
};

TEST(OrphanedToolCaches, ALookupThatCannotTellCountsAsInstalled) {
  testing::ProjectTree home;
  home.file_aged("Users/ana/.gradle/wrapper/dists/gradle-8.5-bin/g.zip", 5000, 90 * testing::kDay);
  home.set_mtime("Users/ana/.gradle", home.now - 90 * testing::kDay);
  LookupFails lookup;
  platform::Platform slow{.env = home.env, .fs = home.fs, .clock = home.clock, .processes = lookup};
  EXPECT_TRUE(program_installed(lookup, "gradle"));
  EXPECT_TRUE(scan_orphaned_caches(slow, home.home, {}, home.now, home.progress).items.empty());
}

}  // namespace
}  // namespace kelpa

#ifndef _WIN32
#include <filesystem>
#include <map>

#include "platform/posix/posix_processes.h"
#include "support/path_stand_ins.h"

namespace kelpa {
namespace {

using Offers = std::map<std::string, std::vector<std::string>>;  // item name => its sub-items' names

// Every tool's folder as a user has it: what the tool downloaded, and beside it the settings,
// credentials, scripts and programs of the user's own. All of it untouched for three months but
// `recent`, written two days before the scan.
void lay_out_tool_folders(testing::ProjectTree& t, const std::vector<const char*>& recent = {}) {
  const std::string h = "Users/ana/";
  for (const char* download :
       {".gradle/caches/modules-2/files-2.1/a.jar", ".gradle/wrapper/dists/gradle-8.5-bin/g.zip",
        ".gradle/jdks/jdk-17/lib/modules", ".m2/repository/org/a/a.pom", ".m2/wrapper/dists/apache-maven-3.9/m.zip",
        "go/pkg/mod/cache/download/x.zip", "go/pkg/sumdb/sum.golang.org/latest",
        ".codeium/bin/0f1e/language_server_windows_x64.exe", ".conda/pkgs/numpy.tar.bz2",
        ".ollama/models/blobs/sha256-1"}) {
    t.file(h + download, 6000);
  }
  for (const char* own : {".gradle/gradle.properties", ".gradle/init.gradle", ".gradle/init.d/repos.gradle",
                          ".m2/settings.xml", ".m2/settings-security.xml", "go/bin/tool.exe",
                          ".codeium/windsurf/mcp_config.json", ".codeium/windsurf/memories/m.pb",
                          ".conda/environments.txt", ".conda/envs/ml/python.exe", ".ollama/id_ed25519"}) {
    t.file(h + own, 300);
  }
  for (const char* file : recent) t.file(h + file, 10);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(t.host("Users/ana"))) {
    auto relative = std::filesystem::relative(entry.path(), t.root.path()).generic_string();
    t.set_mtime(relative, t.now - 90 * testing::kDay);
  }
  for (const char* file : recent) t.set_mtime(h + file, t.now - 2 * testing::kDay);
}

struct Case {
  const char* name;
  std::vector<const char*> installed;      // found by the program search
  std::vector<const char*> project_files;  // below "Development/app", which is the one project
  std::vector<const char*> recent;         // below the home folder
  Offers offers;
};

const Offers kAllGone = {
    // Its caches are "Gradle Caches"'s, the module cache "Go Module Cache"'s, the repository
    // "Maven Repository"'s; the conda packages and the models are wholly other rows'.
    {"Orphaned Gradle Cache", {".gradle\\wrapper\\dists", ".gradle\\jdks"}},
    {"Orphaned Maven Repository", {".m2\\wrapper\\dists"}},
    {"Orphaned Go Module Cache", {"go\\pkg\\sumdb"}},
    {"Orphaned Windsurf Data", {".codeium\\bin"}},
};

Offers without(std::string_view name) {
  Offers offers = kAllGone;
  offers.erase(std::string(name));
  return offers;
}

TEST(OrphanedToolCaches, OffersOnlyWhatAToolNothingRunsDownloadsAgain) {
  const Case cases[] = {
      {"every tool gone and idle", {}, {"README.md"}, {}, kAllGone},
      {"gradle found by the search", {"gradle"}, {}, {}, without("Orphaned Gradle Cache")},
      {"a Gradle wrapper in an app's android folder", {}, {"android/gradlew"}, {}, without("Orphaned Gradle Cache")},
      {"a Maven wrapper spelled in capitals", {}, {"MVNW.CMD"}, {}, without("Orphaned Maven Repository")},
      {"a Go module", {}, {"go.mod"}, {}, without("Orphaned Go Module Cache")},
      {"a wrapper two folders down is some package's", {}, {"vendor/lib/gradlew"}, {}, kAllGone},
      {"a daemon log written this week",
       {},
       {},
       {".gradle/daemon/8.5/daemon-1.out.log"},
       without("Orphaned Gradle Cache")},
      {"settings edited this week", {}, {}, {".m2/settings.xml"}, without("Orphaned Maven Repository")},
      {"a file beside the downloads, on the way to them",
       {},
       {},
       {".gradle/wrapper/gradle-wrapper.properties"},
       without("Orphaned Gradle Cache")},
      {"modules fetched this week into the caches another row offers",
       {},
       {},
       {".gradle/caches/modules-2/files-2.1/b.jar"},
       without("Orphaned Gradle Cache")},
      {"a language server fetched this week",
       {},
       {},
       {".codeium/bin/0f1e/language_server_windows_x64.exe"},
       without("Orphaned Windsurf Data")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ProjectTree t;
    lay_out_tool_folders(t, c.recent);
    for (const char* file : c.project_files) t.file(std::string("Users/ana/Development/app/") + file, 10);
    testing::PathStandIns tools(true);
    for (const char* tool : c.installed) tools.add(tool, "exit 0\n");
    platform::PosixProcessRunner runner;
    platform::Platform with_processes{.env = t.env, .fs = t.fs, .clock = t.clock, .processes = runner};

    auto category = scan_orphaned_caches(with_processes, t.home, {t.project("Users/ana/Development/app")}, t.now,
                                         t.progress);

    Offers offers;
    uint64_t total = 0;
    for (const auto& item : category.items) {
      for (const auto& sub : item.sub_items) {
        offers[item.category_name].push_back(sub.name);
        EXPECT_EQ(sub.path, t.win("Users/ana/" + sub.name)) << sub.name;
        EXPECT_EQ(sub.confidence, "confirmed");
      }
      total += item.size;
    }
    EXPECT_EQ(offers, c.offers);
    EXPECT_EQ(category.size, total);
  }
}

TEST(OrphanedToolCaches, AnOrphanedToolIsFreeAndExplainedLargestFirst) {
  testing::ProjectTree t;
  lay_out_tool_folders(t);
  testing::PathStandIns tools(true);
  platform::PosixProcessRunner runner;
  platform::Platform with_processes{.env = t.env, .fs = t.fs, .clock = t.clock, .processes = runner};

  auto category = scan_orphaned_caches(with_processes, t.home, {}, t.now, t.progress);

  ASSERT_EQ(category.items.size(), 4u);
  EXPECT_EQ(category.items[0].category_name, "Orphaned Gradle Cache");
  EXPECT_EQ(category.items[0].reclaim, Reclaim::Free);
  EXPECT_TRUE(category.items[0].explanation.has_value());
  for (size_t i = 1; i < category.items.size(); ++i) EXPECT_GE(category.items[i - 1].size, category.items[i].size);
}

TEST(OrphanedToolCaches, ThePathSearchFindsOnlyExecutableFiles) {
  testing::PathStandIns tools(true);
  tools.add("gradle", "exit 0\n");
  std::filesystem::create_directories(tools.dir().path() / "go");
  std::ofstream(tools.dir().path() / "mvn") << "#!/bin/sh\n";
  platform::PosixProcessRunner runner;
  auto gradle = runner.find_program("gradle", kProgramLookupTimeoutMs);
  ASSERT_TRUE(gradle && *gradle);
  EXPECT_EQ(**gradle, (tools.dir().path() / "gradle").string());
  for (const char* name : {"go", "mvn", "conda", "", "../gradle", "/bin/sh"}) {
    auto found = runner.find_program(name, kProgramLookupTimeoutMs);
    ASSERT_TRUE(found) << name;
    EXPECT_FALSE(found->has_value()) << name;
  }
}

}  // namespace
}  // namespace kelpa
#endif
