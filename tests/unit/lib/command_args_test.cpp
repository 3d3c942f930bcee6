/*
 * Tests CommandArgs, which reads typed values out of a command's JSON arguments by key and keeps
 * only the first failure as its error text, naming the key and the command. A caller reads every
 * value it needs and then checks ok() once at the end.
 */
#include "lib/command_args.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kelpa {
namespace {

TEST(CommandArgs, ReadsEachKindAndKeepsTheFirstFailure) {
  // The test never reads "extra", and an unread key does not make ok() false. A null value and an
  // absent key both read as nullopt from optional_texts.
  Json args = Json::parse(R"({"b": true, "n": 7, "s": "x", "l": ["a", "b"], "z": null, "extra": 1})");
  CommandArgs r("cmd", args);
  EXPECT_TRUE(r.boolean("b"));
  EXPECT_EQ(r.u64("n"), 7u);
  EXPECT_EQ(r.text("s"), "x");
  EXPECT_EQ(r.texts("l"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(r.optional_texts("z"), std::nullopt);
  EXPECT_EQ(r.optional_texts("absent"), std::nullopt);
  EXPECT_TRUE(r.ok());
}

TEST(CommandArgs, RefusesMissingAndIllTypedValuesWithTheShellText) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Each refusal names the key and the command, then the reason. Even the integral floats 7.0 and
  // 5e3 are type errors rather than u64 values, and the exponent form is reported as 5000.0.
  const Case cases[] = {
      {R"({})", "invalid args `v` for command `set_x`: command set_x missing required key v"},
      {R"({"v": -1})", "invalid args `v` for command `set_x`: invalid value: integer `-1`, expected u64"},
      {R"({"v": 7.0})", "invalid args `v` for command `set_x`: invalid type: floating point `7.0`, expected u64"},
      {R"({"v": 5e3})", "invalid args `v` for command `set_x`: invalid type: floating point `5000.0`, expected u64"},
      {R"({"v": "7"})", "invalid args `v` for command `set_x`: invalid type: string \"7\", expected u64"},
  };
  for (const auto& c : cases) {
    Json args = Json::parse(c.json);
    CommandArgs r("set_x", args);
    r.u64("v");
    ASSERT_FALSE(r.ok()) << c.json;
    EXPECT_EQ(r.error(), c.error);
  }
  // The integer 3 at index 1 makes texts fail. The later boolean read of 1 fails as well, but its
  // text does not replace the first one.
  Json args = Json::parse(R"({"paths": ["a", 3], "b": 1})");
  CommandArgs r("clean_files", args);
  r.texts("paths");
  r.boolean("b");  // the first failure stands
  EXPECT_EQ(r.error(), "invalid args `paths` for command `clean_files`: invalid type: integer `3`, expected a string");
}

TEST(CommandArgs, AcceptsTheWholeUnsignedRange) {
  Json args = Json::parse(R"({"v": 18446744073709551615})");
  CommandArgs r("c", args);
  EXPECT_EQ(r.u64("v"), UINT64_MAX);
  EXPECT_TRUE(r.ok());
}

}  // namespace
}  // namespace kelpa
