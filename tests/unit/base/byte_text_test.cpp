/*
 * Checks that byte_text formats a byte count with the given base (1024 or 1000) as a whole or
 * one-decimal number and a unit.
 */
#include "base/byte_text.h"

#include <gtest/gtest.h>

namespace kelpa {
namespace {

TEST(ByteText, CountsInTheWindowsConventionWithOneDecimalAtMost) {
  struct Case {
    uint64_t bytes;
    uint64_t base;
    const char* text;
  };
  // 1280 / 1024 = 1.25, which shows as 1.3 KB, and 1'048'575 bytes is about 1023.999 KB, which
  // stays KB as 1024 KB.
  const Case cases[] = {
      {0, 1024, "0 B"},
      {1023, 1024, "1023 B"},
      {1024, 1024, "1 KB"},
      {1536, 1024, "1.5 KB"},
      {1280, 1024, "1.3 KB"},
      {1'048'575, 1024, "1024 KB"},
      {10'737'418'240, 1024, "10 GB"},
      {10'000'000'000, 1024, "9.3 GB"},
      {2'345'678'901, 1000, "2.3 GB"},
      {50'000'000, 1024, "47.7 MB"},
  };
  for (const auto& c : cases) EXPECT_EQ(byte_text(c.bytes, c.base), c.text) << c.bytes;
}

}  // namespace
}  // namespace kelpa
