// The two files of the folder-size cache: what is written, and that a damaged cache file is never
// trusted in part.
#include <gtest/gtest.h>

#include <string>

#include "prescan/prescan_files.h"

namespace kelpa {
namespace {

// The writer puts an entry's keys in the order sz, at, mt, atn, ch and leaves out what is absent.
// The D: entry, built without rows or a measuring time, writes neither "atn" nor "ch". A row
// writes "d" only for a folder, and never writes its path.
TEST(PrescanFiles, CacheTextIsCompactAndReadsBackTheSame) {
  CacheMap cache{
      {"C:\\Users\\me",
       CachedDir{30, 100, 90,
                 std::vector<PrescanChild>{{"docs", "C:\\Users\\me\\docs", 20, true}, {"a \"b\".txt", "", 10, false}},
                 100'250'000'000}},
      {"D:\\", CachedDir{7, 5, 0, std::nullopt}},
  };
  std::string text = prescan_cache_text(cache);
  EXPECT_NE(
      text.find(
          R"("C:\\Users\\me":{"sz":30,"at":100,"mt":90,"atn":100250000000,"ch":[{"n":"docs","s":20,"d":true},{"n":"a \"b\".txt","s":10}]})"),
      std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("D:\\":{"sz":7,"at":5,"mt":0})"), std::string::npos) << text;
  // The first space or newline anywhere in the text must be the space inside the name a "b".txt,
  // so the writer adds no white space of its own.
  EXPECT_EQ(text.find_first_of(" \n"), text.find(" \\\"b")) << "no spaces but the name's own";

  auto read = parse_prescan_cache(text);
  ASSERT_TRUE(read);
  // Rows come back without their paths; the listing rebuilds them.
  cache["C:\\Users\\me"].ch->at(0).path.clear();
  // Equality also checks what the reader fills in by itself: a row without "d" comes back as not a
  // folder, and an entry without "ch" comes back as having no rows.
  EXPECT_EQ(*read, cache);
}

TEST(PrescanFiles, ADamagedCacheFileIsDroppedWhole) {
  const char* good_entry = R"({"sz":1,"at":2,"mt":3})";
  struct Case {
    std::string text;
    const char* why;
  };
  // Each case breaks one rule in an otherwise well-formed file: a required key missing, a size
  // that is negative, fractional or text, a wrong shape for dirs, an entry, its rows or a row,
  // text after the end, a key repeated at any level, even inside a value the reader otherwise
  // ignores, or nesting too deep. Any one of them fails the whole parse.
  const Case cases[] = {
      {"", "empty"},
      {R"({"dirs":{"C:\\a":{"sz":1,"at":2}}})", "an entry without mt"},
      {R"({"dirs":{"C:\\a":{"sz":-1,"at":2,"mt":3}}})", "a negative size"},
      {R"({"dirs":{"C:\\a":{"sz":1.5,"at":2,"mt":3}}})", "a fractional size"},
      {R"({"dirs":{"C:\\a":{"sz":"1","at":2,"mt":3}}})", "a size as text"},
      {R"({"dirs":{"C:\\a":{"sz":1,"at":2,"mt":3,"ch":[{"n":"x"}]}}})", "a row without size"},
      {R"({"dirs":{"C:\\a":{"sz":1,"at":2,"mt":3,"ch":[{"n":"x","s":1,"d":1}]}}})", "a folder flag as a number"},
      {R"({"dirs":{"C:\\a":{"sz":1,"at":2,"mt":3,"ch":{}}}})", "rows as an object"},
      {std::string(R"({"dirs":{"C:\\a":)") + good_entry + R"(,"C:\\b":{"sz":1,"at":2,"mt":)", "truncated"},
      {std::string(R"({"dirs":{"C:\\a":)") + good_entry + "}} x", "text after the closing brace"},
      {std::string(R"({"dirs":{"C:\\a":)") + good_entry + R"(},"dirs":{}})", "dirs twice"},
      {R"({"dirs":{"C:\\a":{"sz":1,"sz":1,"at":2,"mt":3}}})", "a field twice in an entry"},
      {R"({"dirs":{"C:\\a":{"sz":1,"at":2,"mt":3,"atn":"2"}}})", "a measuring time as text"},
      {R"({"dirs":{"C:\\a":{"sz":1,"at":2,"mt":3,"ch":[{"n":"x","n":"y","s":1}]}}})", "a field twice in a row"},
      {R"({"dirs":{"C:\\a":{"sz":1,"at":2,"mt":3,"x":{"y":1,"y":2}}}})", "a field twice inside an unknown value"},
      {R"({"dirs":{"C:\\a":[1,2,3]}})", "an entry as an array"},
      {R"({"dirs":{"C:\\a":{"sz":1,"at":2,"mt":3,"ch":[1]}}})", "a row as a number"},
      {R"({"dirs":[]})", "dirs as an array"},
      {R"({"dirs":{},"v":1,"v":2})", "a top field twice"},
      {R"({"folders":{}})", "no dirs"},
      {"[]", "not an object"},
      {std::string(65, '[') + std::string(65, ']'), "nested past the limit"},
      {R"({"dirs":{"C:\\a":{"sz":1,"at":2,"mt":3,"x":)" + std::string(70, '[') + std::string(70, ']') + "}}}",
       "an unknown value nested past the limit"},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse_prescan_cache(c.text)) << c.why;

  // A row is one name in its folder: anything else would be served as a child that lies elsewhere.
  // Names as they stand inside the JSON text.
  const std::string forged_names[] = {
      R"(..\\..\\..\\bob)",
      R"(C:\\Users\\bob\\diary.txt)",
      "a/b",
      R"(a\\b)",
      ".",
      "..",
      "",
      R"(x\u0001y)",
      R"(x\u007f)",
      std::string(256, 'n'),
      // 254 units, then one character of two UTF-16 units (U+1F600).
      std::string(254, 'n') + "\xF0\x9F\x98\x80",
  };
  // Each bad name follows a good "ok" row, so the failure shows that one bad row drops the whole
  // file, not just that row. The long names count UTF-16 units: 256 letters, or 254 letters plus a
  // two-unit emoji, both make 256.
  for (const auto& name : forged_names) {
    EXPECT_FALSE(parse_prescan_cache(R"({"dirs":{"C:\\a":{"sz":1,"at":2,"mt":3,"ch":[{"n":"ok","s":1},{"n":")" + name +
                                     R"(","s":1}]}}})"))
        << name;
  }
  // 253 letters plus the two-unit emoji make 255 units, which passes, as do names that merely
  // begin or end with dots.
  auto longest = parse_prescan_cache(R"({"dirs":{"C:\\a":{"sz":1,"at":2,"mt":3,"ch":[{"n":")" + std::string(253, 'n') +
                                     "\xF0\x9F\x98\x80" + R"(","s":1},{"n":"..x","s":1},{"n":"a b.","s":1}]}}})");
  EXPECT_TRUE(longest) << "255 UTF-16 units, and dots that are part of a name";

  std::string rows;
  // The ternary puts commas only between the 251 rows.
  for (int i = 0; i < 251; ++i) rows += std::string(i ? "," : "") + R"({"n":"f","s":1})";
  EXPECT_FALSE(parse_prescan_cache(R"({"dirs":{"C:\\a":{"sz":1,"at":2,"mt":3,"ch":[)" + rows + "]}}}"))
      << "more rows than any save writes";
}

// Unlike a key repeated inside an entry, a folder repeated under dirs is accepted, and its later
// entry replaces the earlier one. [1,1] repeats a value, not a key. "ch": null reads as no rows.
TEST(PrescanFiles, ToleratesWhatItIsAllowedToMeet) {
  auto read = parse_prescan_cache(
      R"( {"dirs":{"C:\\a":{"sz":1,"at":2,"mt":3,"ch":null,"extra":[1,1]},"C:\\a":{"sz":9,"at":2,"mt":3}},"v":2} )");
  ASSERT_TRUE(read) << "unknown keys, null rows, white space, a folder given twice";
  EXPECT_EQ(read->at("C:\\a").sz, 9u) << "the later value of a repeated folder stands";
  EXPECT_EQ(read->size(), 1u);
}

// The config is written with a two-space indent and no trailing newline. On reading, a missing key
// means enabled and other keys are ignored. A repeated key, even with the same value, a
// non-boolean value, broken text or a non-object makes the file damaged.
TEST(PrescanFiles, ConfigFile) {
  EXPECT_EQ(prescan_config_text(false), "{\n  \"prescanEnabled\": false\n}");
  struct Case {
    std::string text;
    std::optional<bool> enabled;  // nullopt: the file is damaged
  };
  const Case cases[] = {
      {"{}", true},
      {R"({"prescanEnabled": false})", false},
      {R"({"prescanEnabled": true, "other": 1})", true},
      {R"({"prescanEnabled": false, "prescanEnabled": false})", std::nullopt},
      {R"({"prescanEnabled": 0})", std::nullopt},
      {"{", std::nullopt},
      {"[]", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(prescan_enabled_from_text(c.text), c.enabled) << c.text;
}

}  // namespace
}  // namespace kelpa
