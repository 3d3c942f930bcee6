/*
 * Enabling the POSIX login item writes a desktop autostart entry at the given path, and disabling
 * removes it. The entry's Exec line holds the quoted, escaped executable followed by --hidden.
 * Disabling an item that is already off still succeeds. On Windows a skipped test takes its place.
 */
#ifndef _WIN32
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/posix/posix_platform.h"
#include "support/fakes.h"

namespace kelpa::platform {
namespace {

using kelpa::testing::TempDir;

TEST(XdgLoginItem, WritesAnAutostartEntryThatStartsHiddenAndRemovesIt) {
  TempDir dir;
  auto entry = dir.path() / "autostart" / "kelpa.desktop";
  XdgLoginItem item(entry.string(), "/opt/my \"kelpa\"/kelpa");
  EXPECT_EQ(item.is_enabled(), false);
  EXPECT_EQ(item.enable(), std::nullopt);
  EXPECT_EQ(item.is_enabled(), true);
  std::ifstream in(entry);
  std::string text(std::istreambuf_iterator<char>(in), {});
  // In the file, each inner quote of the path appears as two backslashes and a quote, inside outer
  // quotes. The leading newline requires Exec to begin its own line.
  EXPECT_NE(text.find("\nExec=\"/opt/my \\\\\"kelpa\\\\\"/kelpa\" --hidden\n"), std::string::npos) << text;
  EXPECT_EQ(item.disable(), std::nullopt);
  EXPECT_EQ(item.is_enabled(), false);
  EXPECT_EQ(item.disable(), std::nullopt);  // already off
}

}  // namespace
}  // namespace kelpa::platform
#else
#include <gtest/gtest.h>

TEST(XdgLoginItem, OnlyOnPosix) {
  GTEST_SKIP() << "start at login is an XDG autostart entry only on the POSIX stand-in";
}
#endif
