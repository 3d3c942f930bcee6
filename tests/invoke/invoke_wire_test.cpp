// The wire format through the real kelpa-invoke, as a hostile or impatient caller meets it: bad
// requests each get a clear answer and the tool goes on serving, and an instant command is answered
// while a long one still runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "lib/wire_format.h"
#include "support/fakes.h"
#include "support/invoke_process.h"

namespace kelpa {
namespace {

namespace fs = std::filesystem;
using testing::InvokeProcess;

std::string nested_arrays(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A cancel_scan request whose text is exactly `bytes` long.
std::string request_of_length(int id, size_t bytes) {
  std::string head = R"({"id":)" + std::to_string(id) + R"(,"cmd":"cancel_scan","args":{"pad":")";
  std::string tail = "\"}}";
  return head + std::string(bytes - head.size() - tail.size(), 'x') + tail;
}

struct Case {
  const char* what;
  std::string line;
  const char* answer;
};

TEST(InvokeWire, AnswersEveryBadRequestAndKeepsServing) {
  const char* kTooDeep = R"({"id":1,"ok":false,"error":"request nested too deeply: more than 64 levels"})";
  const Case cases[] = {
      {"100,000 levels deep", R"({"id":1,"cmd":"cancel_scan","args":{"paths":)" + nested_arrays(100000) + "}}",
       kTooDeep},
      {"one level past the limit", R"({"id":1,"cmd":"cancel_scan","args":)" + nested_arrays(64) + "}", kTooDeep},
      {"at the depth limit", R"({"id":2,"cmd":"cancel_scan","args":)" + nested_arrays(63) + "}",
       R"({"id":2,"ok":true,"value":null})"},
      {"unclosed and deep", std::string(100000, '['),
       R"({"id":null,"ok":false,"error":"request nested too deeply: more than 64 levels"})"},
      {"one byte past the length limit", request_of_length(3, kMaxRequestBytes + 1),
       R"({"id":null,"ok":false,"error":"request too long: more than 16777216 bytes"})"},
      {"at the length limit", request_of_length(4, kMaxRequestBytes), R"({"id":4,"ok":true,"value":null})"},
      {"not JSON", R"({"id":5,)",
       R"({"id":null,"ok":false,"error":"malformed request: expected {\"id\", \"cmd\", \"args\"}"})"},
      {"a name that is no text", R"({"id":6,"cmd":6})",
       R"({"id":6,"ok":false,"error":"malformed request: expected {\"id\", \"cmd\", \"args\"}"})"},
      {"a shell service without the window", R"({"id":7,"cmd":"shell_version"})",
       R"({"id":7,"ok":false,"error":"Command shell_version not found"})"},
      {"a command named twice", R"({"id":8,"cmd":"has_full_disk_access","cmd":"cancel_scan"})",
       R"({"id":8,"ok":false,"error":"malformed request: the key \"cmd\" appears twice in one object"})"},
      {"an argument named twice", R"({"id":9,"cmd":"cancel_scan","args":{"a":{"x":1,"x":1}}})",
       R"({"id":9,"ok":false,"error":"malformed request: the key \"x\" appears twice in one object"})"},
      {"an id given twice", R"({"id":10,"id":11,"cmd":"cancel_scan"})",
       R"({"id":null,"ok":false,"error":"malformed request: the key \"id\" appears twice in one object"})"},
      {"one name in two objects", R"({"id":12,"cmd":"cancel_scan","args":{"id":12,"a":[{"x":1},{"x":2}]}})",
       R"({"id":12,"ok":true,"value":null})"},
      {"the next request", R"({"id":13,"cmd":"has_full_disk_access"})", R"({"id":13,"ok":true,"value":true})"},
  };
  InvokeProcess process({});
  for (const Case& c : cases) process.send_line(c.line);
  std::vector<Json> lines;
  ASSERT_EQ(process.finish(lines), 0);
  ASSERT_EQ(lines.size(), std::size(cases));
  // Every one of these is answered at once by the reading thread, so the answers keep the order.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(lines[i], Json::parse(cases[i].answer)) << cases[i].what;
}

#ifndef _WIN32
// A tasklist (in System32 of drive C:) that hangs until the test lets it go, or gives up by itself
// after half a minute.
TEST(InvokeWire, CancelIsAnsweredWhileALongCommandRuns) {
  testing::TempDir root;
  const fs::path tasklist = root.path() / "Windows/System32/tasklist.exe";
  fs::create_directories(tasklist.parent_path());
  const fs::path release = root.path() / "release";
  std::ofstream(tasklist) << "#!/bin/sh\n"
                             "i=0\n"
                             "while [ ! -e '"
                          << release.string()
                          << "' ] && [ $i -lt 600 ]; do\n"
                             "  sleep 0.05; i=$((i+1))\n"
                             "done\n"
                             "printf '\"slack.exe\",\"4120\",\"Console\",\"1\",\"95,112 K\"\\r\\n'\n";
  fs::permissions(tasklist, fs::perms::owner_all);
  InvokeProcess process({{"KELPA_DRIVES", "C=" + root.str()}, {"XDG_DATA_HOME", root.str() + "/xdg"}});
  process.send({{"id", 1}, {"cmd", "check_running_apps"}, {"args", {{"names", {"Slack"}}}}});
  process.send({{"id", 2}, {"cmd", "cancel_scan"}});
  EXPECT_EQ(process.next(), Json::parse(R"({"id":2,"ok":true,"value":null})"));
  std::ofstream(release).put('\n');
  EXPECT_EQ(process.next(), Json::parse(R"({"id":1,"ok":true,"value":["Slack"]})"));
  std::vector<Json> rest;
  EXPECT_EQ(process.finish(rest), 0);
  EXPECT_TRUE(rest.empty());
}
#endif

}  // namespace
}  // namespace kelpa
