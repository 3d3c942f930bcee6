#include <gtest/gtest.h>

#include "platform/utf8.h"

namespace kelpa::platform {
namespace {

TEST(Utf16, UnpairedSurrogatesBecomeTheReplacementCharacter) {
  struct Case {
    std::u16string in;
    std::string out;
    bool valid;
  };
  const Case cases[] = {
      {u"C:\\Users\\ana", "C:\\Users\\ana", true},
      {u"\u00C5sa \u041F", "\xC3\x85sa \xD0\x9F", true},
      {u"\U0001F600", "\xF0\x9F\x98\x80", true},                       // a pair
      {u"a\xD83D", "a\xEF\xBF\xBD", false},                            // high at the end
      {u"\xDE00x", "\xEF\xBF\xBDx", false},                            // low alone
      {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD", false},            // low before high is no pair
      {u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80", false},  // the second high pairs
      {u"", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16_to_utf8(c.in), c.out) << c.out;
    EXPECT_EQ(is_valid_utf16(c.in), c.valid) << c.out;
  }
}

TEST(Utf16, WellFormedTextRoundTripsAndBrokenUtf8IsReplaced) {
  for (std::string text : {"C:\\Users\\ana", "\xC3\x85sa", "\xF0\x9F\x98\x80 x", ""}) {
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(text)), text);
  }
  EXPECT_EQ(utf8_to_utf16("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(utf8_to_utf16("a\xFF"
                          "b"),
            u"a\uFFFDb");
  EXPECT_EQ(utf8_to_utf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");  // an encoded surrogate
  EXPECT_EQ(utf8_to_utf16("\xC3"), u"\uFFFD");                      // cut short
  EXPECT_EQ(to_valid_utf8("a\xFF"
                          "b\xC3\xA5\xC3"),
            "a\xEF\xBF\xBD"
            "b\xC3\xA5\xEF\xBF\xBD");
}

// A file name with an unpaired surrogate travels in the exact form: back as itself, never valid
// UTF-8, and never the same text as its twin spelled with U+FFFD.
TEST(Utf16, FileNamesKeepEveryUnpairedSurrogateExactly) {
  struct Case {
    std::u16string name;
    std::string exact;
  };
  const Case cases[] = {
      {u"movie.mkv", "movie.mkv"},
      {u"movie\xD800.mkv", "movie\xED\xA0\x80.mkv"},
      {u"\xDFFF", "\xED\xBF\xBF"},
      {u"\xDE00\xD83D", "\xED\xB8\x80\xED\xA0\xBD"},                            // low before high
      {u"\xD83D\xD83D\xDE00", "\xED\xA0\xBD\xF0\x9F\x98\x80"},                  // the second high pairs
      {u"\uFFFD \u00C5 \U0001F600", "\xEF\xBF\xBD \xC3\x85 \xF0\x9F\x98\x80"},  // the twin is its own text
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16_to_exact_utf8(c.name), c.exact) << c.exact;
    EXPECT_EQ(exact_utf8_to_utf16(c.exact), c.name) << c.exact;
    EXPECT_EQ(is_valid_utf8(c.exact), is_valid_utf16(c.name)) << c.exact;
  }
  // A pair spelled as two encoded surrogates would be a second text for one name: it names none.
  EXPECT_EQ(exact_utf8_to_utf16("\xED\xA0\xBD\xED\xB8\x80"), std::u16string(6, u'\uFFFD'));
  EXPECT_EQ(exact_utf8_to_utf16("a\xFF\xED\xA0\x80"), u"a\uFFFD\xD800");
}

}  // namespace
}  // namespace kelpa::platform
