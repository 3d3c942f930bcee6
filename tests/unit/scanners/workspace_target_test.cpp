/*
 * Checks workspace_target_path: a file: address becomes a Windows path with percent escapes
 * decoded and '/' turned to '\'. Extra leading slashes are dropped, and an address that names a
 * host gives nullopt.
 */
#include "scanners/tools/workspace_target.h"

#include <gtest/gtest.h>

namespace kelpa {
namespace {

TEST(WorkspaceTargetPath, DecodesTheAddressIntoAWindowsPath) {
  struct Case {
    std::string address;
    std::optional<std::string> target;
  };
  // "%+A" decodes to byte 10, a newline. A lone "%FF" is not valid UTF-8 and comes out as the
  // replacement character U+FFFD. "%2F" before the drive still leaves an empty host.
  const std::vector<Case> cases = {
      {"file:///c%3A/Users/ann/app", "c:\\Users\\ann\\app"},
      {"file:///d%3a/work/site.code-workspace", "d:\\work\\site.code-workspace"},
      {"file:///c%3A/my%20project", "c:\\my project"},
      {"file:///c%3A/100%zz", "c:\\100%zz"},  // not hexadecimal: stays
      {"file:///c%3A/end%4", "c:\\end%4"},    // too short to be an escape
      {"file:///c%3A/end%", "c:\\end%"},
      {"file:///c%3A/plus%+A", "c:\\plus\n"},  // "+A" reads as hexadecimal too
      {"file:///c%3A/bad%FFname", "c:\\bad\xEF\xBF\xBDname"},
      {"file:///c%3A/caf%C3%A9", "c:\\caf\xC3\xA9"},
      {"file:////c:/several/leading", "c:\\several\\leading"},
      {"file:///", ""},
      {"file://server/share/x", std::nullopt},
      {"file://", std::nullopt},
      {"file://%2Fc%3A/encoded-slash", "c:\\encoded-slash"},
  };
  for (const auto& c : cases) EXPECT_EQ(workspace_target_path(c.address), c.target) << c.address;
}

}  // namespace
}  // namespace kelpa
