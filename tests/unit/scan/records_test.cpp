/*
 * Tests the JSON text of scan records by converting each record to Json and then to text with
 * to_json_text. Comparing whole strings pins key order, number form, escaping and which optional
 * keys appear.
 */
#include "scan/records.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kelpa {
namespace {

// Relies on each record type converting implicitly to Json.
std::string text_of(const auto& record) {
  Json j = record;
  return to_json_text(j);
}

TEST(RecordsJson, EmptyResultsHaveAllKeysInOrder) {
  const std::string empty_category = R"({"size":0,"items":[]})";
  std::string expected = "{";
  // Every category key appears in this fixed order with size 0 and empty items, even when nothing
  // was found.
  for (const char* key : {"systemJunk",     "trash",        "developerJunk",   "aiJunk",         "ideJunk",
                          "aiAppJunk",      "creativeJunk", "appJunk",         "appLeftovers",   "projectDeps",
                          "buildArtifacts", "vmImages",     "staleToolchains", "orphanedCaches", "downloadsClutter",
                          "gitRefs",        "startupItems", "agentSessions",   "simulators",     "appleDeviceFiles",
                          "dockerData",     "duplicates",   "largeFiles",      "oldFiles"}) {
    expected += '"';
    expected += key;
    expected += "\":" + empty_category + ",";
  }
  // Snapshots comes last and always carries its supported and requiresAdmin flags.
  expected += R"("snapshots":{"size":0,"items":[],"supported":false,"requiresAdmin":false}})";
  EXPECT_EQ(text_of(ScanResults{}), expected);
  ScanResults refused;
  refused.unreadable_folders = true;
  // Dropping the closing brace lets each case append its optional keys after snapshots. These keys
  // appear only when set, with unreadableFolders ahead of unshownNames.
  expected.pop_back();
  EXPECT_EQ(text_of(refused), expected + R"(,"unreadableFolders":true})");
  ScanResults unshown;
  unshown.unshown_names = true;
  EXPECT_EQ(text_of(unshown), expected + R"(,"unshownNames":true})");
  unshown.unreadable_folders = true;
  EXPECT_EQ(text_of(unshown), expected + R"(,"unreadableFolders":true,"unshownNames":true})");
  ScanResults started;
  // scanStartedAt is written as a plain integer of milliseconds.
  started.scan_started_ms = 1'700'000'000'123;
  EXPECT_EQ(text_of(started), expected + R"(,"scanStartedAt":1700000000123})");
}

TEST(RecordsJson, OptionalKeysAreLeftOutNotEmptied) {
  // The empty final field leaves the confidence key out entirely. Once set, confidence is appended
  // last.
  SubItem plain{"cache", "C:\\Users\\me\\cache", 12, "directory", ""};
  EXPECT_EQ(text_of(plain), R"({"name":"cache","path":"C:\\Users\\me\\cache","size":12,"type":"directory"})");
  SubItem confirmed = plain;
  confirmed.confidence = "confirmed";
  EXPECT_EQ(text_of(confirmed),
            R"({"name":"cache","path":"C:\\Users\\me\\cache","size":12,"type":"directory","confidence":"confirmed"})");

  ScanItem item{"npm Cache", "C:\\x", 5, {}, std::nullopt, Reclaim::Costly};
  EXPECT_EQ(text_of(item), R"({"categoryName":"npm Cache","path":"C:\\x","size":5,"subItems":[],"reclaim":"costly"})");
  // An explanation set to empty text is written as "", placed before reclaim. A nullopt
  // explanation is omitted.
  item.explanation = "";
  EXPECT_EQ(
      text_of(item),
      R"({"categoryName":"npm Cache","path":"C:\\x","size":5,"subItems":[],"explanation":"","reclaim":"costly"})");
}

TEST(RecordsJson, ValuesKeepTheirExactForm) {
  // UINT64_MAX is written with all its digits, not as a floating-point number.
  FileEntry big{"a.iso", "D:\\a.iso", UINT64_MAX, "file", 0, 1};
  EXPECT_EQ(text_of(big),
            R"({"name":"a.iso","path":"D:\\a.iso","size":18446744073709551615,"type":"file","atime":0,"mtime":1})");
  const std::pair<Reclaim, const char*> kinds[] = {{Reclaim::Free, "free"},
                                                   {Reclaim::Costly, "costly"},
                                                   {Reclaim::Judgment, "judgment"},
                                                   {Reclaim::ReportOnly, "reportOnly"}};
  for (auto [r, text] : kinds) EXPECT_STREQ(reclaim_text(r), text);
  // Backslashes are doubled and quotes are escaped by the JSON writer.
  EXPECT_EQ(text_of(ScanProgress{"C:\\t\"q\"", 7}), R"({"path":"C:\\t\"q\"","bytesScanned":7})");
  EXPECT_EQ(text_of(Snapshot{"{1}", "n", "d", 3}), R"({"id":"{1}","name":"n","date":"d","size":3})");
}

TEST(RecordsJson, InvalidUtf8BecomesReplacementCharacter) {
  SubItem odd{"bad\xff", "p", 0, "file", ""};
  // The invalid 0xFF byte is replaced by the replacement character's UTF-8 bytes rather than
  // making serialization fail.
  EXPECT_EQ(text_of(odd), "{\"name\":\"bad\xEF\xBF\xBD\",\"path\":\"p\",\"size\":0,\"type\":\"file\"}");
}

}  // namespace
}  // namespace kelpa
