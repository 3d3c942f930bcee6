/*
 * Checks the Windows path helpers in base/win_path against tables of inputs and expected answers.
 * The tables cover joining, the last name and the parent, prefix kinds, equality, component order,
 * absoluteness, the canonical spelling, flags for suspect names, and administrative shares that
 * lead back to this machine. Every failure message carries the input that failed.
 */
#include "base/win_path.h"

#include <gtest/gtest.h>

namespace kelpa::win_path {
namespace {

// Both '/' and '\' in the relative part become '\'. A separator is added only when the base lacks
// one, so a base ending in '/' keeps it. 'C:' joins drive-relative as 'C:x', and an empty base
// yields the relative part alone.
TEST(WinPathJoin, FollowsThePlatformRule) {
  struct Case {
    const char* base;
    const char* rel;
    const char* joined;
  };
  const Case cases[] = {
      {"C:\\Users\\me", "AppData/Local", "C:\\Users\\me\\AppData\\Local"},
      {"C:\\Users\\me", "Google/Chrome/User Data\\Default/Cache",
       "C:\\Users\\me\\Google\\Chrome\\User Data\\Default\\Cache"},
      {"\\\\?\\C:\\x", "a/b", "\\\\?\\C:\\x\\a\\b"},
      {"C:\\Users\\me\\", "x", "C:\\Users\\me\\x"},
      {"C:\\Users\\me/", "x", "C:\\Users\\me/x"},
      {"C:", "x", "C:x"},
      {"", "AppData/Local", "AppData\\Local"},
      {"\\\\server\\share", "dir", "\\\\server\\share\\dir"},
  };
  for (const auto& c : cases) EXPECT_EQ(join(c.base, c.rel), c.joined) << c.base << " + " << c.rel;
}

// Trailing separators and '.' components are skipped before the last name is taken. A final '..',
// a bare root, a drive, a UNC share and the empty string all give nullopt.
TEST(WinPathFileName, IsTheLastNameOrNothing) {
  struct Case {
    const char* path;
    std::optional<std::string_view> name;
  };
  const Case cases[] = {
      {"C:\\a\\b", "b"},
      {"C:\\a\\b\\", "b"},
      {"C:/a//b/.", "b"},
      {"C:\\", std::nullopt},
      {"C:", std::nullopt},
      {"D:\\x\\..", std::nullopt},
      {"\\\\server\\share", std::nullopt},
      {"\\\\server\\share\\f.txt", "f.txt"},
      {"\\\\?\\C:\\a\\b", "b"},
      {"\\\\?\\C:\\a\\.", std::nullopt},  // "." is literal in verbatim paths, and no name
      {"relative", "relative"},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = file_name(c.path);
    EXPECT_EQ(got, c.name) << c.path;
  }
}

// A trailing separator is dropped first, so 'C:\a\b\' has parent 'C:\a'. A parent that is a root
// keeps its separator ('C:\' or '\\server\share\'). A root has no parent, and a bare relative name
// has the empty parent rather than none.
TEST(WinPathParent, DropsTheLastComponent) {
  struct Case {
    const char* path;
    std::optional<std::string_view> parent;
  };
  const Case cases[] = {
      {"C:\\a\\b", "C:\\a"},
      {"C:\\a\\b\\", "C:\\a"},
      {"C:\\a", "C:\\"},
      {"C:\\", std::nullopt},
      {"a", ""},
      {"\\\\server\\share\\x", "\\\\server\\share\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(parent(c.path), c.parent) << c.path;
}

// A drive letter must be a letter in either case, so '1:' is no prefix. A plain UNC prefix accepts
// '/' as well as '\'. A server without a share, or a lone leading '\', is no prefix.
TEST(WinPathPrefix, RecognisesEveryForm) {
  struct Case {
    const char* path;
    std::optional<PrefixKind> kind;
  };
  const Case cases[] = {
      {"C:\\x", PrefixKind::Disk},
      {"c:", PrefixKind::Disk},
      {"\\\\server\\share\\x", PrefixKind::Unc},
      {"//server/share/x", PrefixKind::Unc},
      {"\\\\?\\C:\\x", PrefixKind::VerbatimDisk},
      {"\\\\?\\UNC\\server\\share", PrefixKind::VerbatimUnc},
      {"\\\\?\\GLOBALROOT", PrefixKind::Verbatim},
      {"\\\\.\\COM1", PrefixKind::DeviceNs},
      {"\\\\server", std::nullopt},
      {"\\x", std::nullopt},
      {"1:\\x", std::nullopt},
  };
  for (const auto& c : cases) {
    auto p = parse_prefix(c.path);
    // Only the kind is compared, and a failed parse maps to nullopt so it can match an expected
    // nullopt.
    EXPECT_EQ(p ? std::optional(p->kind) : std::nullopt, c.kind) << c.path;
  }
}

// Equality ignores repeated and trailing separators, '.' components, '/' versus '\' and the drive
// letter's case. It still keeps the case of names, tells a verbatim prefix from a plain one, and
// tells rooted 'C:\a' from drive-relative 'C:a'.
TEST(WinPathCompare, EqualSpellingsOfOnePath) {
  const char* same[] = {"C:\\a\\b", "c:/a//b/", "C:\\a\\.\\b", "C:/a/b/."};
  for (const char* p : same) EXPECT_TRUE(paths_equal("C:\\a\\b", p)) << p;
  EXPECT_FALSE(paths_equal("C:\\a\\b", "C:\\A\\b"));
  EXPECT_FALSE(paths_equal("C:\\a\\b", "\\\\?\\C:\\a\\b"));
  EXPECT_FALSE(paths_equal("C:\\a", "C:a"));
}

TEST(WinPathCompare, OrdersComponentByComponent) {
  // Path order, not text order: the name "a" is shorter than the name "a b".
  EXPECT_LT(compare_paths("C:\\Users\\a\\b", "C:\\Users\\a b"), 0);
  // 'Z' is 0x5A and 'a' is 0x61, so names compare byte by byte with no case folding.
  EXPECT_LT(compare_paths("C:\\Zeta", "C:\\alpha"), 0);
  // A path sorts before every longer path it is a component prefix of.
  EXPECT_LT(compare_paths("C:\\a", "C:\\a\\b"), 0);
  // Prefix kinds rank verbatim forms first and plain drives last.
  EXPECT_LT(compare_paths("\\\\?\\C:\\x", "C:\\x"), 0);
  EXPECT_LT(compare_paths("\\\\server\\share", "C:\\x"), 0);
  // 'D' (0x44) is below 'c' (0x63) as raw bytes, yet D sorts after c, so drive letters compare
  // with case folded.
  EXPECT_GT(compare_paths("D:\\", "c:\\"), 0);
  // A rooted path ranks before a relative one on the same drive ("C:\x" has a root, "C:x" not).
  EXPECT_LT(compare_paths("C:\\x", "C:x"), 0);
}

// Each pair is also checked in reverse and must give the opposite sign, which makes a 0 case a
// check of equality both ways.
TEST(WinPathCompare, ComponentRules) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      // Kinds rank prefix, root, ".", "..", name.
      {"C:\\x", "\\x", -1},
      {"\\x", "x", -1},
      {".\\a", "a", -1},
      {"C:\\x\\..", "C:\\x\\a", -1},
      {"a\\.\\b", "a\\b", 0},
      {"C:\\a\\..\\b", "C:\\b", -1},  // ".." stays a component
      // Verbatim paths split on '\' only and keep "." names.
      {"\\\\?\\C:\\a\\.\\b", "\\\\?\\C:\\a\\b", -1},
      {"\\\\?\\C:\\a/b", "\\\\?\\C:\\a\\b", 1},
      {"\\\\?\\c:\\x", "\\\\?\\C:\\x", 0},
      // Prefix kinds: verbatim, verbatim UNC, verbatim drive, device, UNC, drive.
      {"\\\\?\\GLOBALROOT", "\\\\?\\UNC\\s\\sh", -1},
      {"\\\\?\\UNC\\s\\sh", "\\\\?\\C:\\x", -1},
      {"\\\\?\\C:\\x", "\\\\.\\COM1", -1},
      {"\\\\.\\COM1", "\\\\server\\share", -1},
      // UNC parts compare in text order, case included.
      {"\\\\server\\share\\x", "\\\\server\\share2\\x", -1},
      {"\\\\Server\\share", "\\\\server\\share", -1},
      {"\\\\server\\share", "//server/share/", 0},
      // Names compare by unsigned bytes.
      {"C:\\z", "C:\\\xC3\xA9", -1},
  };
  for (const auto& c : cases) {
    int got = compare_paths(c.a, c.b);
    // Only the sign of compare_paths is used, so any magnitude is folded to -1, 0 or 1.
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    int back = compare_paths(c.b, c.a);
    EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
  }
}

// Matching works on whole components, not text, so 'C:\project' does not start with 'C:\p'. The
// prefix's drive case, its '/' separators and its trailing separator make no difference.
TEST(WinPathCompare, LeadingComponents) {
  EXPECT_TRUE(starts_with_components("C:\\p\\target", "c:/p"));
  EXPECT_TRUE(starts_with_components("C:\\p", "C:\\p\\"));
  EXPECT_FALSE(starts_with_components("C:\\project", "C:\\p"));
}

// A drive needs a root separator, and a root needs a drive or UNC prefix. A bare UNC share already
// counts as absolute.
TEST(WinPathAbsolute, NeedsAPrefixAndARoot) {
  EXPECT_TRUE(is_absolute("C:\\Users\\me"));
  EXPECT_TRUE(is_absolute("\\\\server\\share"));
  EXPECT_FALSE(is_absolute("C:Users"));
  EXPECT_FALSE(is_absolute("\\Users\\me"));
  EXPECT_FALSE(is_absolute("Users"));
  EXPECT_FALSE(is_absolute(""));
}

// The canonical form turns separators into '\', collapses runs, drops trailing separators except
// after a bare drive root, drops '.' components, upper-cases the drive letter even after '\\?\'
// and keeps '..'. './c:' keeps its '.' because 'c:' alone would parse as a drive prefix.
TEST(WinPathCanonical, OneSpellingForEveryWayOfWritingAPath) {
  struct Case {
    const char* path;
    const char* canonical;
  };
  const Case cases[] = {
      {"C:\\Users\\me", "C:\\Users\\me"},
      {"c:/Users//me/./x/", "C:\\Users\\me\\x"},
      {"C:\\Users\\me\\\\", "C:\\Users\\me"},
      {"C:\\Users\\me\\.", "C:\\Users\\me"},
      {"C:\\", "C:\\"},
      {"C:\\.\\", "C:\\"},
      {"C:", "C:"},
      {"C:x\\.", "C:x"},
      {"//srv/share/./a", "\\\\srv\\share\\a"},
      {"\\\\srv\\share\\", "\\\\srv\\share"},
      {"\\\\?\\c:\\a\\b\\", "\\\\?\\C:\\a\\b"},
      {"\\\\?\\UNC\\srv\\share\\a", "\\\\?\\UNC\\srv\\share\\a"},
      {"\\\\.\\pipe\\x", "\\\\.\\pipe\\x"},
      {"a/../b", "a\\..\\b"},
      {"./a", "a"},
      {"./c:", ".\\c:"},
      {"\\a\\", "\\a"},
      {"/", "\\"},
      {"", ""},
      // Letter case and odd names are the rules' business, not the spelling's.
      {"C:\\USERS\\Me\\Docs.", "C:\\USERS\\Me\\Docs."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canonical(c.path), c.canonical) << c.path;
    // The expected spelling must map to itself, so canonical is idempotent on every case.
    EXPECT_EQ(canonical(c.canonical), c.canonical) << c.path;
  }
}

TEST(WinPathCanonical, FindsTextsThatNameNoFileAtTheirWord) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded '\0' inside the std::string, where a const char* would end at
  // it.
  for (std::string bad : {"C:\\Users\\me\\.\0"s, "C:\\a\nb"s, "C:\\a\x1F"s, "C:\\a\x7F"s, "\t"s}) {
    EXPECT_TRUE(has_control_character(bad)) << bad;
  }
  // Non-ASCII letters, spaces and '~' are not control characters.
  EXPECT_FALSE(has_control_character("C:\\Users\\Åsa\\ x~1"));
  struct Case {
    const char* path;
    bool rewritten;
    bool stream;
  };
  const Case cases[] = {
      {"C:\\Users\\me\\Docs.", true, false},       {"C:\\Users\\me\\ ", true, false},
      {"C:\\Users\\me \\x", true, false},          {"C:\\Users\\me\\a.txt::$DATA", true, true},
      {"C:\\Users\\me\\a.txt:stream", true, true}, {"C:\\Users\\me\\.", false, false},
      {"C:\\Users\\me\\..", false, false},         {"C:\\Users\\me\\.config", false, false},
      {"C:\\Users\\me\\DOCUME~1", false, false},   {"C:\\Users\\me\\a b.txt", false, false},
      {"\\\\?\\C:\\me\\x", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(has_rewritten_name(c.path), c.rewritten) << c.path;
    EXPECT_EQ(has_stream_name(c.path), c.stream) << c.path;
  }
}

// A reserved name matches in any letter case and in any component, with an extension after a dot
// or spaces before it. COM0, LPT10, bare COM, 'nul_x', '.nul', 'null' and a reserved word used
// only as the extension do not match.
TEST(WinPathCanonical, FindsNamesWindowsKeepsForDevices) {
  for (const char* device :
       {"C:\\me\\NUL", "C:\\me\\nul.txt", "C:\\me\\Con\\x", "C:\\me\\aux .tar.gz", "prn", "C:\\me\\COM1",
        "C:\\me\\lpt9.log", "C:\\me\\CONIN$", "C:\\me\\conout$.x", "C:\\me\\COM\xC2\xB9", "C:/me/LPT\xC2\xB3.txt"}) {
    EXPECT_TRUE(has_device_name(device)) << device;
  }
  for (const char* name : {"C:\\me\\console", "C:\\me\\COM0", "C:\\me\\LPT10", "C:\\me\\nul_x", "C:\\me\\.nul",
                           "C:\\me\\COM", "C:\\me\\null.txt", "C:\\me\\x.con"}) {
    EXPECT_FALSE(has_device_name(name)) << name;
  }
}

TEST(WinPathCanonical, ThisMachinesAdministrativeShareIsItsDrive) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"\\\\localhost\\C$\\Users\\me", "C:\\Users\\me"},
      {"//LocalHost/d$/x", "D:/x"},
      {"\\\\?\\UNC\\localhost\\c$\\Users", "C:\\Users"},
      {"\\\\127.0.0.1\\e$", "E:\\"},
      {"\\\\nas\\C$\\x", std::nullopt},
      {"\\\\localhost\\share\\x", std::nullopt},
      {"\\\\localhost\\CD$\\x", std::nullopt},
      {"C:\\Users", std::nullopt},
      {"\\\\127.1.2.3\\C$\\x", "C:\\x"},
      {"\\\\127.0.0.256\\C$\\x", std::nullopt},
      {"\\\\127.0.0.1.5\\C$\\x", std::nullopt},
      {"\\\\::1\\C$\\x", "C:\\x"},
      {"\\\\0--1.IPV6-literal.net\\C$\\x", "C:\\x"},
      {"\\\\pc7\\C$\\x", "C:\\x"},
      {"\\\\?\\UNC\\Pc7\\C$\\x", "C:\\x"},
      {"\\\\pc77\\C$\\x", std::nullopt},
  };
  // 'pc77' is refused, so a listed name has to match the whole host, not its start.
  for (const auto& [path, drive] : cases) EXPECT_EQ(local_drive_spelling(path, {"PC7"}), drive) << path;
  // Whichever machine it names, an administrative share says which drive it reaches.
  auto share = admin_share("\\\\nas\\c$\\x");
  ASSERT_TRUE(share);
  EXPECT_EQ(share->server, "nas");
  EXPECT_EQ(share->drive_path, "C:\\x");
  // admin_share takes any server but still needs a one-letter '$' share.
  EXPECT_FALSE(admin_share("\\\\nas\\share\\x"));
}

}  // namespace
}  // namespace kelpa::win_path
