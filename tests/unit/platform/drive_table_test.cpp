/*
 * Checks DriveTable in both directions: Windows path texts onto host paths under a parsed table,
 * and host paths back to Windows path texts.
 */
#ifndef _WIN32
#include "platform/posix/drive_table.h"

#include <gtest/gtest.h>

namespace kelpa::platform {
namespace {

TEST(DriveTable, MapsWindowsTextsOntoHostFolders) {
  // E has no '=', so E:\x maps to nothing. C is not listed and still maps onto /. D's trailing
  // slash is dropped, so D: alone is /mnt/data.
  auto table = DriveTable::parse("D=/mnt/data/;x=bad;E/nothing;Q=/q");
  struct Case {
    const char* windows;
    std::optional<std::string> host;
  };
  const Case cases[] = {
      {"C:\\Users\\ana", "/Users/ana"},
      {"C:/Users\\ana/", "/Users/ana/"},
      {"C:\\", "/"},
      {"C:", "/"},
      {"c:\\x", "/x"},
      {"D:\\photos\\a.jpg", "/mnt/data/photos/a.jpg"},
      {"D:", "/mnt/data"},
      {"D:x", "/mnt/data/x"},
      {"\\\\?\\D:\\photos", "/mnt/data/photos"},
      {"\\Users", "/Users"},
      {"rel\\x", "rel/x"},
      {"E:\\x", std::nullopt},
      {"\\\\server\\share\\x", std::nullopt},
      {"\\\\.\\COM1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(table.to_host(c.windows), c.host) << c.windows;
}

TEST(DriveTable, MapsHostFoldersBackToTheClosestDrive) {
  // D's folder lies inside C's, and the longest matching folder wins. A match must end at a
  // separator, which keeps /srv/cd off /srv/c. An empty table puts C at /.
  auto table = DriveTable::parse("C=/srv/c;D=/srv/c/d");
  EXPECT_EQ(table.to_windows("/srv/c/Users/ana"), "C:\\Users\\ana");
  EXPECT_EQ(table.to_windows("/srv/c/d/x"), "D:\\x");
  EXPECT_EQ(table.to_windows("/srv/c"), "C:\\");
  EXPECT_EQ(table.to_windows("/srv/cd"), std::nullopt);
  EXPECT_EQ(table.to_windows("/home/ana"), std::nullopt);
  EXPECT_EQ(DriveTable::parse("").to_windows("/home/ana"), "C:\\home\\ana");
}

}  // namespace
}  // namespace kelpa::platform
#else
#include <gtest/gtest.h>

TEST(DriveTable, OnlyOnPosix) {
  GTEST_SKIP() << "the drive table maps Windows paths onto POSIX folders; Windows needs none";
}
#endif
