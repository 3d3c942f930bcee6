// The Recycle Bin's size, emptying and scan item, against a bin that answers what the shell would.
#include "clean/recycle_bin.h"
#include "scanners/locations/recycle_bin_item.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/byte_text.h"
#include "support/fakes.h"

namespace kelpa {
namespace {

using platform::kHresultFail;
using platform::kHresultOk;
using platform::kHresultUnexpected;

// What SHQueryRecycleBinW answers: its HRESULT, and the counts when that is S_OK.
struct Query {
  // Defaults to S_OK, so Query{} is a bin that answers and holds nothing, which is what empty()
  // falls back to after a successful emptying when no `after` was given.
  uint32_t hresult = kHresultOk;
  uint64_t size = 0;
  uint64_t items = 0;
};

// `after`: what the query answers once the bin was emptied: with S_OK an empty bin unless told,
// with a failure the bin as it was unless told (a shell that fails over one item may have taken
// others).
class ScriptedBin final : public platform::RecycleBin {
 public:
  // Without `after`, a successful emptying leaves an empty bin and a failed one leaves the bin as
  // it was.
  ScriptedBin(Query query, uint32_t empty_result, std::optional<Query> after = std::nullopt)
      : query_(query), empty_result_(empty_result), after_(after) {}
  // Answers a failure on every call; these tests only query and empty the bin.
  std::optional<platform::IoError> move_to(std::string_view, uint64_t) override {
    return platform::io_failure("not here");
  }
  Expected<platform::RecycleBinInfo, platform::IoError> query() override {
    // A failing query answers just the HRESULT, so the scripted counts are never seen:
    // {kHresultFail, 999, 9} reports neither 999 bytes nor 9 items.
    if (query_.hresult != kHresultOk) return platform::hresult_error(query_.hresult);
    return platform::RecycleBinInfo{query_.size, query_.items};
  }
  std::optional<platform::IoError> empty() override {
    // Counted before the result is decided, so a failed emptying counts too; the category test
    // checks this stays 0.
    ++emptied;
    if (empty_result_ == kHresultOk) {
      // After S_OK the next query answers `after` if given, otherwise Query{}: S_OK, 0 bytes, 0
      // items.
      query_ = after_.value_or(Query{});
      return std::nullopt;
    }
    // After a failure only an explicit `after` changes what the next query answers.
    if (after_) query_ = *after_;
    return platform::hresult_error(empty_result_);
  }
  int emptied = 0;

 private:
  Query query_;
  uint32_t empty_result_;
  std::optional<Query> after_;
};

// What the bin no longer holds was freed, whatever the shell answered; what it still holds is no
// success, and the answer says both.
TEST(EmptyTrash, AnswersWhatWentOrTheFailureWithItsCodeOrWhatWasLeft) {
  // `freed` set means success with that many bytes. Otherwise `error` is the expected text and
  // `freed_before_failure` is what should still be reported as gone.
  struct Case {
    const char* what;
    Query info;
    uint32_t empty_result;
    std::optional<uint64_t> freed;
    std::string error;
    std::optional<Query> after = std::nullopt;
    uint64_t freed_before_failure = 0;
  };
  // The amount freed goes through byte_text, so the expected text matches whatever byte_text
  // prints for it.
  auto part_left = [](uint64_t freed, const char* left) {
    return "The Recycle Bin was emptied only in part: " + byte_text(freed) + " was freed, and " + left +
           " still in it. Nothing else was touched.";
  };
  // Freed is what was there before less what is left: 4096 before and 1024 after gives 3072, and
  // 1,552,672 before and 4096 after gives 1,548,576. When more is left than before (9000 > 4096)
  // nothing counts as freed, and the message drops the freed part.
  std::vector<Case> cases = {
      {"holds files", {kHresultOk, 4096, 3}, kHresultOk, 4096, ""},
      {"already empty, S_OK", {kHresultOk, 0, 0}, kHresultOk, 0, ""},
      {"already empty, E_UNEXPECTED", {kHresultOk, 0, 0}, kHresultUnexpected, 0, ""},
      {"query fails, emptying works", {kHresultFail, 999, 9}, kHresultOk, 0, ""},
      {"count without bytes", {kHresultOk, 0, 2}, kHresultOk, 0, ""},
      {"E_UNEXPECTED on a bin that held files",
       {kHresultOk, 4096, 3},
       kHresultUnexpected,
       std::nullopt,
       "SHEmptyRecycleBinW failed (0x8000FFFF)"},
      {"access denied", {kHresultOk, 4096, 3}, 0x80070005, std::nullopt, "SHEmptyRecycleBinW failed (0x80070005)"},
      {"S_OK, but a folder is still in the bin",
       {kHresultOk, 4096, 3},
       kHresultOk,
       std::nullopt,
       part_left(3072, "1 item is"),
       Query{kHresultOk, 1024, 1},
       3072},
      {"a failure over an item in use after the others went",
       {kHresultOk, 1'548'576 + 4096, 3},
       0x80070020,
       std::nullopt,
       part_left(1'548'576, "1 item is"),
       Query{kHresultOk, 4096, 1},
       1'548'576},
      {"a failure, and the bin empty after all", {kHresultOk, 4096, 3}, 0x80070020, 4096, "", Query{}},
      {"a failure, and the bin cannot be asked again",
       {kHresultOk, 4096, 3},
       0x80070020,
       std::nullopt,
       "SHEmptyRecycleBinW failed (0x80070020)",
       Query{kHresultFail, 0, 0}},
      {"S_OK, and more in the bin than before: nothing counts as freed",
       {kHresultOk, 4096, 3},
       kHresultOk,
       std::nullopt,
       "The Recycle Bin could not be emptied completely: 4 items are still in it. Nothing else was touched.",
       Query{kHresultOk, 9000, 4},
       0},
      {"S_OK, and an item of no bytes still there",
       {kHresultOk, 4096, 3},
       kHresultOk,
       std::nullopt,
       part_left(4096, "1 item is"),
       Query{kHresultOk, 0, 1},
       4096},
      {"S_OK, and the bin cannot be asked again: the shell's word stands",
       {kHresultOk, 4096, 3},
       kHresultOk,
       4096,
       "",
       Query{kHresultFail, 4096, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each call gets its own bin because emptying rewrites query_; a shared bin would let
    // remove_recycle_bin query the state empty_trash left behind.
    ScriptedBin bin(c.info, c.empty_result, c.after);
    testing::RecordingSink sink;
    auto answer = empty_trash(bin, sink);
    ScriptedBin again(c.info, c.empty_result, c.after);
    auto outcome = remove_recycle_bin(again);

    if (c.freed) {
      ASSERT_TRUE(answer.ok());
      EXPECT_EQ(answer.value(), *c.freed);
      // The page is told exactly once, with the bytes freed, and remove_recycle_bin agrees with
      // empty_trash on the amount.
      EXPECT_EQ(sink.payloads("trash-emptied"), std::vector<Json>{Json(*c.freed)});
      EXPECT_EQ(outcome.kind, RemovalOutcome::Kind::Freed);
      EXPECT_EQ(outcome.bytes, *c.freed);
    } else {
      ASSERT_FALSE(answer.ok());
      EXPECT_EQ(answer.error().text, c.error);
      // What went is told to the page even when something stayed.
      std::vector<Json> told;
      // When nothing went, nothing is sent; when something went, it is sent once even though the
      // answer is a failure.
      if (c.freed_before_failure > 0) told.push_back(Json(c.freed_before_failure));
      EXPECT_EQ(sink.payloads("trash-emptied"), told);
      EXPECT_EQ(outcome.kind, RemovalOutcome::Kind::Failed);
      EXPECT_EQ(outcome.message, c.error);
      EXPECT_EQ(outcome.bytes, c.freed_before_failure);
    }
  }
}

// Builds the scan category from the query alone. A bin with a count but no bytes, bytes but no
// count, or a failed query yields no item.
TEST(RecycleBinCategory, OneItemWithItsCountOnlyWhenTheBinHoldsSomething) {
  struct Case {
    Query info;
    const char* sub_item;  // nullptr: no item
  };
  for (const auto& c : std::vector<Case>{{{kHresultOk, 512, 1}, "1 item"},
                                         {{kHresultOk, 70000, 12}, "12 items"},
                                         {{kHresultOk, 0, 3}, nullptr},
                                         {{kHresultOk, 512, 0}, nullptr},
                                         {{kHresultFail, 512, 1}, nullptr}}) {
    ScriptedBin bin(c.info, kHresultOk);
    auto category = recycle_bin_category(bin);
    if (!c.sub_item) {
      // Size 0 as well as no items, even when the query reported 512 bytes or 3 items.
      EXPECT_EQ(Json(category).dump(), R"({"size":0,"items":[]})");
      continue;
    }
    ASSERT_EQ(category.items.size(), 1u);
    const auto& item = category.items[0];
    EXPECT_EQ(category.size, c.info.size);
    EXPECT_EQ(item.category_name, "Recycle Bin");
    EXPECT_EQ(item.path, "recyclebin://all");
    EXPECT_TRUE(item.explanation.has_value());
    // The single sub-item carries the count as its name, "1 item" or "12 items", with the same
    // bytes and path as the item.
    EXPECT_EQ(Json(item.sub_items).dump(),
              Json::array(
                  {{{"name", c.sub_item}, {"path", "recyclebin://all"}, {"size", c.info.size}, {"type", "directory"}}})
                  .dump());
    // Building the scan item must never empty the bin.
    EXPECT_EQ(bin.emptied, 0);
  }
}

}  // namespace
}  // namespace kelpa
