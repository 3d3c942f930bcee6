// Stale toolchains: the toolchain manager's answers (a stand-in first on PATH) decide which of the
// real toolchain folders are pinned.
#include "scanners/tools/stale_toolchains.h"

#include <gtest/gtest.h>

#include "support/fixture_home.h"

namespace kelpa {
namespace {

// The default is the first word of the default answer, and each override line pins the trimmed
// text after its tab, "\r" included in the trim, as in "C:\\app\t1.75\r\n" giving "1.75"; a
// default answer with no word yields no list at all, even when overrides exist.
TEST(StaleToolchains, PinsTheDefaultAndEveryOverrideUnderAllThreeMatchingRules) {
  struct Case {
    const char* default_output;
    const char* override_output;
    std::vector<std::string> pinned;
  };
  const Case cases[] = {
      {"stable-x86_64-pc-windows-msvc (default)\n",
       "C:\\app\t1.75\r\nC:\\b\tnightly\n",
       {"stable-x86_64-pc-windows-msvc", "1.75", "nightly"}},
      // A line without a tab pins its whole trimmed text; blank lines and a last line without "\n" count.
      {"  beta\n", "  no overrides  \n\n\t \nC:\\x\tpinned", {"beta", "no overrides", "pinned"}},
      {"stable", "", {"stable"}},
      // Output that is not UTF-8 is read with replacement characters, never refused.
      {"st\xff", "C:\\p\t1.\xfe", {"st\xEF\xBF\xBD", "1.\xEF\xBF\xBD"}},
  };
  for (const auto& c : cases) {
    auto pinned = pinned_toolchains(c.default_output, c.override_output);
    ASSERT_TRUE(pinned) << c.default_output;
    EXPECT_EQ(*pinned, c.pinned) << c.default_output;
  }
  EXPECT_FALSE(pinned_toolchains(" \n\t", "C:\\p\tstable\n"));

  // A folder name matches a pin when it is the pin itself, when it is the pin plus "-" and more
  // ("1.75-x86_64-pc-windows-msvc"), or when the pin is the name plus "-" and more; "1.751-…" and
  // "1.7" fail because the character after the shared prefix is not "-", and the match is
  // case-sensitive.
  const std::vector<std::string> pins{"1.75", "nightly-2024-05-01-x86_64-pc-windows-msvc"};
  EXPECT_TRUE(is_pinned("1.75", pins));
  EXPECT_TRUE(is_pinned("1.75-x86_64-pc-windows-msvc", pins));
  EXPECT_TRUE(is_pinned("nightly-2024-05-01", pins));
  EXPECT_FALSE(is_pinned("1.751-x86_64-pc-windows-msvc", pins));
  EXPECT_FALSE(is_pinned("1.7", pins));
  EXPECT_FALSE(is_pinned("NIGHTLY-2024-05-01", pins));
}

// With the .toml name only a [toolchain] table with a non-blank string channel gives a channel;
// with the plain name trimmed plain text is also a channel, while a broken table header gives none
// instead of its raw text.
TEST(StaleToolchains, AToolchainFileNamesItsChannelAsTheManagerReadsIt) {
  struct Case {
    const char* content;
    bool toml_name;
    std::optional<std::string> channel;
  };
  const Case cases[] = {
      {"[toolchain]\nchannel = \"1.75.0\"\ncomponents = [\"clippy\"]\n", true, "1.75.0"},
      {"[toolchain]\nchannel = \"1.75.0\"\n", false, "1.75.0"},
      {"nightly-2024-01-01\n", false, "nightly-2024-01-01"},
      {"  stable  ", false, "stable"},
      // The .toml file is TOML only; a path to a build names no channel.
      {"nightly-2024-01-01\n", true, std::nullopt},
      {"[toolchain]\npath = \"C:\\\\rustc\\\\build\"\n", true, std::nullopt},
      {"[toolchain]\nchannel = 175\n", true, std::nullopt},
      {"[toolchain]\nchannel = \" \"\n", true, std::nullopt},
      {"[toolchain\nchannel = \"1.75.0\"\n", false, std::nullopt},
      {"", false, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(toolchain_file_channel(c.content, c.toml_name), c.channel) << c.content;
}

// With a host, the name must be the channel itself or the channel plus "-" plus that host; with no
// host, "1.75.0" still names its hosted folder, but "1.75" and "nightly" name no longer channel's
// folder.
TEST(StaleToolchains, AChannelNamesTheFolderTheManagerInstallsItIn) {
  struct Case {
    const char* name;
    const char* channel;
    const char* host;
    bool named;
  };
  const Case cases[] = {
      {"1.75.0-x86_64-pc-windows-msvc", "1.75.0", "x86_64-pc-windows-msvc", true},
      {"1.75.0-x86_64-pc-windows-msvc", "1.75.0", "", true},
      {"stable-x86_64-pc-windows-msvc", "stable", "x86_64-pc-windows-msvc", true},
      {"nightly-2024-01-01-x86_64-pc-windows-msvc", "nightly-2024-01-01", "x86_64-pc-windows-msvc", true},
      {"nightly-2024-01-01-x86_64-pc-windows-msvc", "nightly-2024-01-01-x86_64-pc-windows-msvc", "", true},
      {"stage1", "stage1", "x86_64-pc-windows-msvc", true},
      // Another channel that begins alike, a dated build of the channel, another host's build.
      {"1.75.1-x86_64-pc-windows-msvc", "1.75", "", false},
      {"1.75.0-x86_64-pc-windows-msvc", "1.75", "x86_64-pc-windows-msvc", false},
      {"nightly-2024-01-01-x86_64-pc-windows-msvc", "nightly", "", false},
      {"nightly-2024-01-01-x86_64-pc-windows-msvc", "nightly", "x86_64-pc-windows-msvc", false},
      {"stable-i686-pc-windows-msvc", "stable", "x86_64-pc-windows-msvc", false},
      {"stable", "stable-x86_64-pc-windows-msvc", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names_toolchain(c.name, c.channel, c.host), c.named) << c.name << " / " << c.channel << " / " << c.host;
  }
}

#ifndef _WIN32
}  // namespace
}  // namespace kelpa

#include "platform/posix/posix_processes.h"
#include "support/path_stand_ins.h"

namespace kelpa {
namespace {

// Five toolchain folders of different sizes, including one empty folder, plus settings.toml, a
// file beside them that is no toolchain.
struct ToolchainHome : testing::FixtureHome {
  ToolchainHome() {
    file("Users/ana/.rustup/toolchains/stable-x86_64-pc-windows-msvc/bin/rustc.exe", 4000);
    file("Users/ana/.rustup/toolchains/1.75-x86_64-pc-windows-msvc/bin/rustc.exe", 3000);
    file("Users/ana/.rustup/toolchains/nightly-2024-01-01-x86_64-pc-windows-msvc/bin/rustc.exe", 2000);
    file("Users/ana/.rustup/toolchains/beta-x86_64-pc-windows-msvc/lib/a.rlib", 9000);
    folder("Users/ana/.rustup/toolchains/empty-x86_64-pc-windows-msvc");
    file("Users/ana/.rustup/toolchains/settings.toml", 100);
  }
  ScanCategory scan() { return scan_stale_toolchains(with_processes, home, {}, progress); }
  std::vector<std::string> names(const ScanCategory& category) {
    std::vector<std::string> out;
    for (const auto& item : category.items) out.push_back(item.category_name);
    return out;
  }
  // runner is declared before with_processes so it is built first; with_processes is given runner
  // and is initialised in declaration order.
  platform::PosixProcessRunner runner;
  platform::Platform with_processes{.env = env, .fs = fs, .clock = clock, .processes = runner};
};

// The stand-in answers "default" and "override list" as the real manager does.
std::string manager(const std::string& default_answer, const std::string& overrides, int default_exit = 0) {
  // Answers "default" with the given text and exit code, and "override list" with the given text
  // while exiting 1; any other command exits 9; the answers go through printf inside single
  // quotes, so they must hold no single quote or '%'.
  return "if [ \"$1\" = default ]; then printf '" + default_answer + "'; exit " + std::to_string(default_exit) +
         "; fi\nif [ \"$1 $2\" = 'override list' ]; then printf '" + overrides + "'; exit 1; fi\nexit 9\n";
}

// Stable is pinned as the default and 1.75 by an override; the line without a tab pins its own
// whole text, which names no folder; the empty folder is not reported, leaving beta (9000 bytes)
// before nightly (2000 bytes).
TEST(StaleToolchains, ReportsWhatIsNeitherTheDefaultNorPinnedLargestFirst) {
  ToolchainHome home;
  testing::PathStandIns tools(true);
  // The doubled backslashes reach the script as "\\" and "\t", which printf turns into one
  // backslash and a tab.
  tools.add("rustup",
            manager("stable-x86_64-pc-windows-msvc (default)\\n", "C:\\\\code\\\\app\\t1.75\\nnot a listing line\\n"));
  auto category = home.scan();
  ASSERT_EQ(home.names(category),
            (std::vector<std::string>{"Rust toolchain: beta-x86_64-pc-windows-msvc",
                                      "Rust toolchain: nightly-2024-01-01-x86_64-pc-windows-msvc"}));
  const auto& beta = category.items[0];
  EXPECT_EQ(beta.path, home.home + "\\.rustup\\toolchains\\beta-x86_64-pc-windows-msvc");
  EXPECT_EQ(beta.reclaim, Reclaim::Costly);
  ASSERT_EQ(beta.sub_items.size(), 1u);
  EXPECT_EQ(beta.sub_items[0].name, "beta-x86_64-pc-windows-msvc");
  EXPECT_EQ(beta.sub_items[0].type, "directory");
  EXPECT_EQ(beta.sub_items[0].confidence, "");
  EXPECT_EQ(beta.sub_items[0].size, beta.size);
  EXPECT_GT(beta.size, category.items[1].size);
  EXPECT_EQ(category.size, beta.size + category.items[1].size);
}

// Since "override list" exits 1 in every case, only a missing manager, a failing "default" or a
// default answer with no word decides the empty result.
TEST(StaleToolchains, AManagerThatCannotAnswerReportsNothing) {
  struct Case {
    const char* name;
    std::string script;  // empty: no manager on PATH
  };
  const Case cases[] = {
      {"missing", ""},
      {"default fails", manager("stable\\n", "", 1)},
      {"no word", manager("  \\n", "")},
  };
  for (const auto& c : cases) {
    ToolchainHome home;
    testing::PathStandIns tools(true);
    if (!c.script.empty()) tools.add("rustup", c.script);
    EXPECT_TRUE(home.scan().items.empty()) << c.name;
  }
}

// The script writes a marker file whenever it runs; with no toolchain folder in the home the scan
// must return before asking the manager, so the marker never appears.
TEST(StaleToolchains, NoToolchainFolderRunsNothing) {
  testing::FixtureHome home;
  testing::PathStandIns tools(true);
  auto marker = tools.dir().path() / "ran";
  tools.add("rustup", ": > '" + marker.string() + "'\nprintf stable\n");
  platform::PosixProcessRunner runner;
  platform::Platform with_processes{.env = home.env, .fs = home.fs, .clock = home.clock, .processes = runner};
  EXPECT_TRUE(scan_stale_toolchains(with_processes, home.home, {}, home.progress).items.empty());
  EXPECT_FALSE(std::filesystem::exists(marker));
}
#endif

}  // namespace
}  // namespace kelpa
