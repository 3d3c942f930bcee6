// Agent sessions over real JSON-lines transcripts, their real companion folders and real
// modification times.
#include "scanners/tools/agent_sessions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <memory>

#include "scan/size_rules.h"
#include "support/fixture_home.h"

namespace kelpa {
namespace {

// A fixed moment for "now". Every transcript time is set relative to it, so the ages are exact.
constexpr uint64_t kNow = 1'800'000'000;
constexpr uint64_t kDay = 86'400;

// A fixture home with helpers under Users/ana. They write dated transcripts, scan at kNow, and
// flatten the result into lines.
struct SessionHome : testing::FixtureHome {
  // A transcript written `age` seconds before kNow (a negative time for one before 1970).
  std::string transcript(const std::string& relative, const std::string& content, int64_t age) {
    // Writes the content, sets its time to kNow - age, and returns the path in drive form.
    text("Users/ana/" + relative, content);
    // An age above kNow gives a time before 1970, and a negative age gives one after kNow.
    auto when = std::chrono::sys_seconds(std::chrono::seconds(static_cast<int64_t>(kNow) - age));
    std::filesystem::last_write_time(host("Users/ana/" + relative), std::chrono::file_clock::from_sys(when));
    return win("Users/ana/" + relative);
  }
  ScanCategory scan() { return scan_agent_sessions(platform, home, kNow); }
  // One line per band name, then one indented "name [confidence]" line per row, so whole results
  // compare as strings.
  std::vector<std::string> names(const ScanCategory& category) {
    std::vector<std::string> out;
    for (const auto& item : category.items) {
      out.push_back(item.category_name);
      for (const auto& row : item.sub_items) out.push_back("  " + row.name + " [" + row.confidence + "]");
    }
    return out;
  }
};

// One JSON line carrying a cwd; the callers double their backslashes because the text is JSON.
std::string cwd_line(const std::string& cwd) { return R"({"type":"user","cwd":")" + cwd + "\"}\n"; }

TEST(AgentSessions, CompanionFoldersComeFromThePathAlone) {
  // Under a projects folder a transcript has two companions: the same-named folder beside it, and
  // that name under file-history.
  EXPECT_EQ(session_companion_dirs("C:\\h\\.claude\\projects\\P\\S.jsonl"),
            (std::vector<std::string>{"C:\\h\\.claude\\projects\\P\\S", "C:\\h\\.claude\\file-history\\S"}));
  // Outside that layout, only the same-named folder beside it is a companion.
  EXPECT_EQ(session_companion_dirs("P\\S.jsonl"), std::vector<std::string>{"P\\S"});
  EXPECT_EQ(session_companion_dirs("S.jsonl"), std::vector<std::string>{"S"});
  // Names whose companions would be the project folder, the folder above it or another session's.
  for (const char* name : {"..jsonl", "...jsonl", "S..jsonl", "S .jsonl"}) {
    EXPECT_EQ(session_companion_dirs(std::string("C:\\h\\.claude\\projects\\P\\") + name), std::vector<std::string>{})
        << name;
  }
  // The project's memory folder is no session's.
  EXPECT_EQ(session_companion_dirs("C:\\h\\.claude\\projects\\P\\Memory.jsonl"), std::vector<std::string>{});
  // session_date gives year-month-day, including the leap day of 2000 and years past 9999.
  EXPECT_EQ(session_date(0), "1970-01-01");
  EXPECT_EQ(session_date(951'782'400), "2000-02-29");
  EXPECT_EQ(session_date(253'402'300'799), "9999-12-31");
  EXPECT_EQ(session_date(253'402'300'800), "10000-01-01");
}

TEST(AgentSessions, BandsByAgeAtTheirExactEdges) {
  SessionHome home;
  const std::string p = ".claude/projects/-Users-me-app/";
  // Each edge is tried on both sides by one second. At 30 days a session enters the first band,
  // while one second younger is not listed. 90 and 180 days start the next bands. A future time is
  // not listed.
  const std::pair<const char*, int64_t> ages[] = {
      {"a", 30 * kDay},      {"b", 30 * kDay - 1}, {"c", 90 * kDay - 1}, {"d", 90 * kDay},
      {"e", 180 * kDay - 1}, {"f", 180 * kDay},    {"future", -100},     {"old", static_cast<int64_t>(kNow) + 5000},
  };
  for (auto [name, age] : ages) home.transcript(p + name + ".jsonl", "{}\n", age);
  auto category = home.scan();
  std::vector<std::string> bands;
  for (const auto& item : category.items) {
    std::vector<std::string> files;
    // Keeps only the file name and sorts it, since row order within a band is not under test here.
    for (const auto& row : item.sub_items) files.push_back(row.path.substr(row.path.rfind('\\') + 1));
    std::sort(files.begin(), files.end());
    std::string line = item.category_name + ":";
    for (const auto& f : files) line += " " + f;
    bands.push_back(line);
  }
  EXPECT_EQ(bands, (std::vector<std::string>{
                       "Sessions from 1-3 months ago (2 sessions): a.jsonl c.jsonl",
                       "Sessions from 3-6 months ago (2 sessions): d.jsonl e.jsonl",
                       "Sessions older than 6 months (2 sessions): f.jsonl old.jsonl",
                   }));
  // A time before 1970 is shown as 1970-01-01.
  bool found_epoch = false;
  // old lies 5000 seconds before 1970, yet its date reads as the epoch.
  for (const auto& row : category.items[2].sub_items) found_epoch |= row.name == "Users-me-app, 1970-01-01";
  EXPECT_TRUE(found_epoch);
}

TEST(AgentSessions, LabelsRowsWithTheProjectTheSessionRanIn) {
  SessionHome home;
  const int64_t old = 40 * kDay;
  // Forty blank lines push the cwd past what the label reads, so late is named from its project
  // folder, Users-me-app.
  std::string late(40, '\n');
  home.transcript(".claude/projects/-Users-me-app/cwd.jsonl",
                  "not json\n" + cwd_line("C:\\\\Users\\\\me\\\\code\\\\app\\\\") + cwd_line("C:\\\\other"), old);
  home.transcript(".claude/projects/-Users-me-app/late.jsonl", late + cwd_line("C:\\\\late"), old);
  home.transcript(".claude/projects/--x/notutf8.jsonl", "\xff\xfe\n" + cwd_line("C:\\\\never"), old);
  home.transcript(".claude/projects/--x/number.jsonl",
                  R"({"cwd":5})"
                  "\n" +
                      cwd_line("/home/me/proj"),
                  old);
  // A "//" cwd gives no name, and the later cwd is not used either, so the row falls back to x
  // like the non-UTF-8 one.
  home.transcript(".claude/projects/--x/root.jsonl", cwd_line("//") + cwd_line("C:\\\\next"), old);
  home.transcript(".claude/projects/--x/UPPER.JSONL", cwd_line("C:\\\\up"), old);
  home.transcript(".claude/projects/--x/plain.json", cwd_line("C:\\\\json"), old);
  home.transcript(".codex/sessions/2024/05/17/rollout.jsonl",
                  R"({"payload":{"cwd":"D:/work/tool"}})"
                  "\n",
                  old);
  home.transcript(".codex/sessions/2024/05/17/deep/too-deep.jsonl", "{}\n", old);
  home.transcript(".codex/sessions/bare.jsonl", "{}\n", old);
  // A transcript lying directly in projects belongs to no project and is not counted.
  home.file("Users/ana/.claude/projects/stray.jsonl", 10);  // not inside a project folder

  auto rows = home.names(home.scan());
  // Keeps the band line first and sorts the rows, whose order is not under test.
  std::sort(rows.begin() + 1, rows.end());
  const std::string date = ", " + session_date(kNow - old);
  // Seven sessions count. The upper-case .JSONL, the .json file and the stray transcript are not
  // among them, and only one of the two unlabelled files under the sessions folder counts.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "Sessions from 1-3 months ago (7 sessions)",
                      "  Codex session" + date + " [Codex]",
                      "  Users-me-app" + date + " [Claude Code]",
                      "  app" + date + " [Claude Code]",
                      "  proj" + date + " [Claude Code]",
                      "  tool" + date + " [Codex]",
                      "  x" + date + " [Claude Code]",
                      "  x" + date + " [Claude Code]",
                  }));
}

// A transcript that recorded no working folder is named from its project folder's name, which
// Claude Code spells with "-" for every separator and every other sign: the folders on disk tell
// which "-" was a separator.
TEST(AgentSessions, WithoutAWorkingFolderTheProjectFolderNameIsReadAgainstTheDisk) {
  SessionHome home;
  std::string code;
  // Spells the home path the way project folder names do, with every non-alphanumeric character as
  // '-'.
  for (char c : home.home) code += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
  home.folder("Users/ana/Projects/my-app");
  // Both my-app and my exist, so reading the name must prefer the longer folder that exists.
  home.folder("Users/ana/Projects/my");
  const int64_t old = 40 * kDay;
  const std::pair<std::string, std::string> cases[] = {
      {code + "-Projects-my-app", "my-app"},            // "my" exists too: the whole name wins
      {code + "-Projects-old-webshop", "old-webshop"},  // deleted since: the rest is its name
      {code + "-Downloads", "Downloads"},
  };
  std::vector<std::string> expected;
  for (const auto& [project, label] : cases) {
    home.transcript(".claude/projects/" + project + "/s.jsonl",
                    R"({"type":"summary"})"
                    "\n",
                    old);
    expected.push_back("  " + label + ", " + session_date(kNow - old) + " [Claude Code]");
  }
  auto rows = home.names(home.scan());
  // Drops the band line, leaving only the rows.
  rows.erase(rows.begin());
  std::sort(rows.begin(), rows.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows, expected);
}

// Counts the bytes every opened file hands out.
class CountingFileSystem final : public testing::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // Wraps each opened file so that its reads add to bytes_read; a failed open returns its error
  // unwrapped.
  Expected<std::unique_ptr<platform::ReadableFile>, platform::IoError> open_read(std::string_view p) const override {
    auto opened = real_.open_read(p);
    if (!opened) return opened.error();
    return std::unique_ptr<platform::ReadableFile>(std::make_unique<Counted>(std::move(*opened), bytes_read));
  }
  mutable std::atomic<uint64_t> bytes_read{0};

 private:
  struct Counted final : platform::ReadableFile {
    Counted(std::unique_ptr<platform::ReadableFile> inner, std::atomic<uint64_t>& total)
        : inner(std::move(inner)), total(total) {}
    Expected<size_t, platform::IoError> read(char* buffer, size_t size) override {
      auto got = inner->read(buffer, size);
      // Only successful reads add, and only by the count they actually returned.
      if (got) total += *got;
      return got;
    }
    std::unique_ptr<platform::ReadableFile> inner;
    // Refers to the file system's counter, so a Counted must not outlive its CountingFileSystem.
    std::atomic<uint64_t>& total;
  };
};

// Transcripts grow to gigabytes; the label needs only their first lines, so the rest is never read.
TEST(AgentSessions, ALabelIsReadFromTheHeadOfAHugeTranscriptAlone) {
  SessionHome home;
#ifdef _WIN32
  const uint64_t huge = 64ull << 20;
#else
  // 3 GiB, grown without writing, so it takes no disk space here.
  const uint64_t huge = 3ull << 30;  // sparse: it costs no disk
#endif
  const int64_t old = 40 * kDay;
  // The label's line, then a tail of zero bytes; and one line that never ends.
  std::string labelled = home.transcript(".claude/projects/-p/head.jsonl", "{}\n" + cwd_line("C:\\\\code\\\\app"), old);
  // No newline and no closing quote, so once the file is resized this line runs on through zero
  // bytes.
  std::string endless = home.transcript(".claude/projects/-p/endless.jsonl", R"({"cwd":"C:\\never)", old);
  for (const char* name : {"head.jsonl", "endless.jsonl"}) {
    // Resizing moves the modification time, so the time is read first and set back, keeping both
    // files in the same band.
    auto path = home.host("Users/ana/.claude/projects/-p/" + std::string(name));
    auto time = std::filesystem::last_write_time(path);
    std::filesystem::resize_file(path, huge);
    std::filesystem::last_write_time(path, time);
  }
  CountingFileSystem counting(home.fs);

  EXPECT_EQ(session_project_name(counting, labelled), "app");
  // The label comes from under 1 MiB of reading.
  EXPECT_LT(counting.bytes_read.load(), uint64_t{1} << 20);
  EXPECT_EQ(session_project_name(counting, endless), std::nullopt);
  // The counter keeps adding across calls. The endless line yields no label, and the reading still
  // stops below 16 MiB.
  EXPECT_LT(counting.bytes_read.load(), uint64_t{16} << 20);

  // Scans through the counting file system. The full scan labels the same two rows: app from its
  // line, and p from the folder for the endless one.
  platform::Platform platform{home.env, counting, home.clock};
  auto rows = home.names(scan_agent_sessions(platform, home.home, kNow));
  std::sort(rows.begin() + 1, rows.end());
  const std::string date = ", " + session_date(kNow - old);
  EXPECT_EQ(rows, (std::vector<std::string>{"Sessions from 1-3 months ago (2 sessions)",
                                            "  app" + date + " [Claude Code]", "  p" + date + " [Claude Code]"}));
}

TEST(AgentSessions, ATranscriptCountsItsCompanionFoldersAndTheLargestNamesTheBand) {
  SessionHome home;
  const int64_t old = 40 * kDay;
  // lone is 9000 bytes on its own; with is 2000 bytes plus 6000 in each of its two companions.
  auto lone = home.transcript(".claude/projects/p/lone.jsonl", std::string(9000, 'x'), old);
  auto with = home.transcript(".claude/projects/p/with.jsonl", std::string(2000, 'x'), old);
  home.file("Users/ana/.claude/projects/p/with/tool-results/r.txt", 6000);
  home.file("Users/ana/.claude/file-history/with/a.bak", 6000);
  auto category = home.scan();
  ASSERT_EQ(category.items.size(), 1u);
  const auto& item = category.items[0];
  ASSERT_EQ(item.sub_items.size(), 2u);
  // The band takes its path from its largest session, which is with.
  EXPECT_EQ(item.path, with);
  EXPECT_EQ(item.sub_items[0].path, with);
  EXPECT_EQ(item.sub_items[1].path, lone);
  // A lower bound of 2000 + 6000 + 6000.
  EXPECT_GE(item.sub_items[0].size, 14000u);
  // A transcript without companions counts only its own size on disk.
  EXPECT_EQ(item.sub_items[1].size, size_on_disk(home.fs, lone, 9000));
  EXPECT_EQ(item.reclaim, Reclaim::Judgment);
  EXPECT_EQ(item.sub_items[0].type, "file");
  EXPECT_EQ(category.size, item.size);
  // The band's size is the sum of its rows, and the category's equals its one band.
  EXPECT_EQ(item.size, item.sub_items[0].size + item.sub_items[1].size);
}

#ifndef _WIN32
// A companion that is a link goes as the link on a clean, so what it leads to is not offered.
TEST(AgentSessions, ACompanionThatIsALinkAddsNothing) {
  SessionHome home;
  auto linked = home.transcript(".claude/projects/p/linked.jsonl", std::string(2000, 'x'), 40 * kDay);
  home.file("elsewhere/big.bin", 50000);
  // The companion named linked is a link to a 50000-byte tree elsewhere.
  std::filesystem::create_directory_symlink(home.host("elsewhere"), home.host("Users/ana/.claude/projects/p/linked"));
  auto category = home.scan();
  ASSERT_EQ(category.items.size(), 1u);
  // Only the transcript's own size counts; the tree behind the link adds nothing.
  EXPECT_EQ(category.items[0].sub_items[0].size, size_on_disk(home.fs, linked, 2000));
}
#endif

}  // namespace
}  // namespace kelpa
