// Which apps are running, from tasklist's CSV as Windows prints it.
#include "clean/running_apps.h"

#include <gtest/gtest.h>

#include <set>

#include "clean/app_process_table.h"
#include "scanners/apps/process_names.h"
#include "support/fakes.h"

namespace kelpa {
namespace {

// Stands in for tasklist, checking how it is started and answering either the canned text or a
// failure to start.
class CannedTasklist final : public platform::ProcessRunner {
 public:
  explicit CannedTasklist(std::optional<std::string> out) : out_(std::move(out)) {}
  Expected<platform::ProcessOutput, platform::IoError> run(std::string_view program,
                                                           const std::vector<std::string>& args, uint64_t) override {
    // From System32 by its full path, never the first tasklist on the search path.
    EXPECT_EQ(program, "C:\\Windows\\System32\\tasklist.exe");
    // CSV output with no header row, so every line is a process.
    EXPECT_EQ(args, (std::vector<std::string>{"/fo", "csv", "/nh"}));
    // No canned text means tasklist did not start; the case "tasklist cannot run" expects no
    // running names then.
    if (!out_) return platform::io_failure("did not start");
    // Cases below still expect matches from this output, so the other two values, 1 and "noise",
    // must not stop the names from being read.
    return platform::ProcessOutput{1, *out_, "noise"};
  }

 private:
  std::optional<std::string> out_;
};

// Each image name becomes a quoted first field followed by the other columns. The memory column
// "10,240 K" has a comma inside quotes, so a parser that splits on every comma would misread the
// line. Lines end in CRLF.
std::string tasklist_lines(const std::vector<std::string>& images) {
  std::string out;
  for (const auto& image : images) out += "\"" + image + "\",\"4242\",\"Console\",\"1\",\"10,240 K\"\r\n";
  return out;
}

TEST(CheckRunningApps, AnswersRunningNamesOnceInTheirOrder) {
  struct Case {
    const char* what;
    std::optional<std::string> tasklist;
    std::vector<std::string> names;
    std::vector<std::string> running;
  };
  // Display names are compared exactly ("google chrome" finds nothing), while process images are
  // matched regardless of case and of a repeated ".exe". The answer keeps the order of `names`,
  // drops duplicates and unknown names, and an empty name never matches.
  std::vector<Case> cases = {
      {"duplicates once",
       tasklist_lines({"chrome.exe", "System Idle Process"}),
       {"Google Chrome", "Google Chrome", "Slack"},
       {"Google Chrome"}},
      {"letter case of the name matters", tasklist_lines({"chrome.exe"}), {"google chrome"}, {}},
      {"any of a row's processes", tasklist_lines({"RIDER64.EXE"}), {"JetBrains IDE Caches"}, {"JetBrains IDE Caches"}},
      {"upper-case and odd spellings normalise",
       tasklist_lines({"SPOTIFY.EXE", "Code - Insiders.exe"}),
       {"Spotify Cache", "Code - Insiders", "Code"},
       {"Spotify Cache", "Code - Insiders"}},
      {"order of the input",
       tasklist_lines({"slack.exe", "discord.exe"}),
       {"Discord", "Unknown App", "Slack"},
       {"Discord", "Slack"}},
      {"exe suffix repeated", tasklist_lines({"zoom.exe.exe"}), {"Zoom"}, {"Zoom"}},
      {"no final newline, bare fields", std::string("warp.exe,1,Console"), {"Warp Terminal"}, {"Warp Terminal"}},
      {"not a program", tasklist_lines({"ollama"}), {"Ollama Models"}, {}},
      {"empty name never matches an unused slot", tasklist_lines({"cursor.exe"}), {""}, {}},
      {"tasklist cannot run", std::nullopt, {"Google Chrome"}, {}},
      // One badly encoded line must not hide the others: an empty answer would let caches of a
      // running app be removed.
      {"invalid UTF-8 elsewhere in the output",
       "\"caf\xe9.exe\",\"1\"\r\n" + tasklist_lines({"msedge.exe"}),
       {"Microsoft Edge"},
       {"Microsoft Edge"}},
  };
  for (const auto& c : cases) {
    CannedTasklist runner(c.tasklist);
    // An empty environment is passed; tasklist is still expected at its full System32 path.
    EXPECT_EQ(check_running_apps(runner, testing::MapEnvironment{}, c.names), c.running) << c.what;
  }
}

// Every row needs a first display name and a first process name; later slots may be empty and are
// skipped. Non-empty display names are unique across the whole table.
TEST(AppProcessTable, DisplayNamesAreUniqueAndProcessNamesNormalised) {
  std::set<std::string_view> seen;
  for (const auto& row : app_process_table()) {
    ASSERT_FALSE(row.display_names[0].empty());
    ASSERT_FALSE(row.process_names[0].empty());
    for (auto name : row.display_names) {
      if (!name.empty()) {
        EXPECT_TRUE(seen.insert(name).second) << name;
      }
    }
    for (auto process : row.process_names) {
      // Process names are stored already reduced to lower-case ASCII letters and digits.
      for (char ch : process) EXPECT_TRUE((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) << process;
    }
  }
  // 61 distinct display names in all, so adding or removing one changes this count.
  EXPECT_EQ(seen.size(), 61u);
}

TEST(ProcessNames, TrimHelpers) {
  // Quotes are stripped from both ends as many as there are, inner ones kept; all quotes gives an
  // empty string.
  EXPECT_EQ(trim_quotes("\"\"a\"b\"\""), "a\"b");
  EXPECT_EQ(trim_quotes("\"\"\""), "");
  // Repeated ".exe" suffixes are removed, but only in lower case; "A.EXE" stays as it is.
  EXPECT_EQ(trim_exe_suffix("a.exe.exe"), "a");
  EXPECT_EQ(trim_exe_suffix("A.EXE"), "A.EXE");
}

}  // namespace
}  // namespace kelpa
