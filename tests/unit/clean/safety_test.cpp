/*
 * Exercises is_within_allowed_roots, which takes an environment read for WINDIR, a path, the
 * user's home folder and a list of attached roots, and answers whether the path lies strictly
 * inside one of the places cleaning may touch. Each test builds a table of RootCase rows and hands
 * it to expect_cases. Across the tables the root itself is refused however it is spelled, and so
 * is any path with "..", any path with a verbatim or device prefix, and the empty path. Letter
 * case and slash direction do not change the answer.
 */
#include "clean/safety.h"

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace kelpa {
namespace {

using testing::MapEnvironment;

struct RootCase {
  std::string path;
  bool allowed;
};

// Prints the path of a failing row, since several rows differ only in spelling.
void expect_cases(const MapEnvironment& env, std::string_view home, const std::vector<std::string>& roots,
                  const std::vector<RootCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(is_within_allowed_roots(env, c.path, home, roots), c.allowed) << c.path;
  }
}

// Inside C:\Windows only Temp, SoftwareDistribution\Download and the DeliveryOptimization folder
// are allowed. Download and DeliveryOptimization are allowed themselves, but Temp only below it.
// "Downloads" and "Mex" are refused because a root must end at a separator, not merely be a
// prefix.
TEST(IsWithinAllowedRoots, AllowsOnlyTheInsideOfTheUserFolderTempAndAttachedDrives) {
  MapEnvironment env{{"WINDIR", "C:\\Windows"}};
  // Roots may use either slash, and a share counts as a root just like a drive.
  std::vector<std::string> roots{"D:\\", "E:/", "\\\\nas\\share\\"};
  expect_cases(env, "C:\\Users\\Me", roots,
               {
                   {"C:\\Users\\Me", false},
                   {"C:\\Users\\Me\\", false},
                   {"C:/Users/Me/.", false},
                   {"C:\\Users\\Me\\\\", false},
                   {"C:\\Users\\Me\\a.txt", true},
                   {"c:/users/me/AppData\\Local", true},
                   {"C:\\USERS\\ME\\x", true},
                   {"C:\\Users\\Me\\..\\Other\\x", false},
                   {"C:\\Users\\Me\\a\\..\\b", false},
                   {"C:/Users/Me/a/../b", false},
                   {"C:\\Users\\Mex\\a", false},
                   {"C:\\Users\\Other\\a", false},
                   {"\\\\?\\C:\\Users\\Me\\x", false},
                   {"\\\\.\\C:\\Users\\Me\\x", false},
                   {"\\\\?\\UNC\\nas\\share\\x", false},
                   {"C:\\Windows", false},
                   {"C:\\Windows\\", false},
                   {"C:\\Windows\\System32", false},
                   {"C:\\Windows\\Temp", false},
                   {"C:\\Windows\\Temp\\", false},
                   {"C:\\Windows\\Temp\\x", true},
                   {"c:/windows/temp/x", true},
                   {"C:\\Windows\\Temp\\..\\System32", false},
                   {"C:\\Windows\\SoftwareDistribution\\Download", true},
                   {"C:\\Windows\\SoftwareDistribution\\Download\\a\\b", true},
                   {"C:\\Windows\\SoftwareDistribution\\Downloads", false},
                   {"C:\\Windows\\SoftwareDistribution", false},
                   {"C:\\Windows\\ServiceProfiles\\NetworkService\\AppData\\Local\\Microsoft\\Windows\\"
                    "DeliveryOptimization",
                    true},
                   {"C:\\Windows\\ServiceProfiles\\NetworkService\\AppData\\Local\\Microsoft\\Windows\\"
                    "DeliveryOptimization\\Cache\\f",
                    true},
                   {"D:\\", false},
                   {"D:", false},
                   {"D:/", false},
                   {"D:\\\\", false},
                   {"D:\\.", false},
                   {"D:\\x", true},
                   {"d:/x", true},
                   {"E:\\x", true},
                   {"E:/games/x", true},
                   {"F:\\x", false},
                   {"\\\\?\\D:\\x", false},
                   {"D:\\x\\..\\..\\C:\\Windows", false},
                   {"\\\\nas\\share", false},
                   {"\\\\nas\\share\\", false},
                   {"\\\\nas\\share\\x", true},
                   {"\\\\NAS\\Share\\x", true},
                   {"\\\\nas\\sharex\\y", false},
                   {"\\\\other\\share\\x", false},
                   {"", false},
               });
}

// Lower-cases Å and É as well as ASCII, so differently cased spellings of a non-ASCII home still
// match, and the home itself stays refused.
TEST(IsWithinAllowedRoots, LowerCasesBeyondAscii) {
  MapEnvironment env;
  expect_cases(env, "C:\\Users\\Åsa", {}, {{"C:\\USERS\\ÅSA\\x", true}, {"C:\\Users\\ÅSA", false}});
  expect_cases(env, "C:\\Users\\ÉMILE", {}, {{"c:\\users\\émile\\Documents", true}});
}

// With WINDIR unset, C:\Windows is used; with WINDIR moved, only the new folder's Temp counts and
// C:\Windows\Temp is refused.
TEST(IsWithinAllowedRoots, TakesTheWindowsFolderFromWindirOrItsDefault) {
  MapEnvironment unset;
  expect_cases(unset, "C:\\Users\\Me", {},
               {{"C:\\Windows\\Temp\\x", true}, {"C:\\Windows", false}, {"D:\\WinNT\\Temp\\x", false}});
  MapEnvironment moved{{"WINDIR", "D:\\WinNT"}};
  expect_cases(moved, "C:\\Users\\Me", {},
               {{"D:\\WinNT\\Temp\\x", true},
                {"D:\\WinNT\\SoftwareDistribution\\Download", true},
                {"D:\\WinNT", false},
                {"C:\\Windows\\Temp\\x", false}});
  // An empty value would make "\temp\" the Temp folder of every drive.
  MapEnvironment empty{{"WINDIR", ""}};
  // An empty WINDIR acts like an unset one, so C:\Windows\Temp\x is still allowed.
  expect_cases(empty, "C:\\Users\\Me", {},
               {{"\\temp\\x", false}, {"\\softwaredistribution\\download", false}, {"C:\\Windows\\Temp\\x", true}});
}

// Roots given without a trailing separator are still matched, and "D:\\" and "D:\." still count as
// the root itself.
TEST(IsWithinAllowedRoots, ARootWithoutItsSeparatorIsStillRefusedItself) {
  MapEnvironment env;
  expect_cases(env, "C:\\Users\\Me", {"D:", "\\\\nas\\share"},
               {{"D:\\\\", false},
                {"D:\\.", false},
                {"D:\\x", true},
                {"\\\\nas\\share\\\\", false},
                {"\\\\nas\\share\\x", true}});
}

TEST(IsWithinAllowedRoots, RefusesShortPaths) {
  MapEnvironment env;
  // With home "C:" and root "x", the three-character "x\a" is refused while the four-character
  // "x\ab" and "C:\a" are allowed.
  expect_cases(env, "C:", {"x"}, {{"C:\\", false}, {"C:\\a", true}, {"x\\a", false}, {"x\\ab", true}});
}

// An empty home refuses every path, including those under an attached root and under the Windows
// Temp folder.
TEST(IsWithinAllowedRoots, AnEmptyHomeRefusesEverything) {
  MapEnvironment env;
  expect_cases(env, "", {"D:\\"},
               {{"\\x", false}, {"\\Users\\x", false}, {"C:\\Windows\\Temp\\x", false}, {"D:\\x", false}});
}

}  // namespace
}  // namespace kelpa
