#include "platform/text_case.h"

#include <gtest/gtest.h>

namespace kelpa {
namespace {

TEST(UnicodeLower, MapsEveryScriptNotJustAscii) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"C:\\Users\\Me", "c:\\users\\me"},
      {"C:\\Users\\\xC3\x85SA", "c:\\users\\\xC3\xA5sa"},                                        // ÅSA
      {"\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0", "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0"},  // Папка
      {"\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82"},                                                  // ΟΣ: final sigma
      {"\xCE\xA3\xCE\x9F\xCE\xA3 \xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x82 \xCF\x83"},  // ΣΟΣ Σ: ends a word after a letter
      {"A\xCE\xA3"
       "B",
       "a\xCF\x83"
       "b"},                      // AΣB: inside a word
      {"\xC4\xB0", "i\xCC\x87"},  // İ expands to i + dot above
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(unicode_lower(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kelpa
