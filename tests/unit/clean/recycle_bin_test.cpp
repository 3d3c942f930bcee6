// The Recycle Bin's size, emptying and scan item, against a bin that answers what the shell would.
#include "clean/recycle_bin.h"
#include "scanners/locations/recycle_bin_item.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/fakes.h"

namespace kelpa {
namespace {

using platform::kHresultFail;
using platform::kHresultOk;
using platform::kHresultUnexpected;

// What SHQueryRecycleBinW answers: its HRESULT, and the counts when that is S_OK.
struct Query {
  uint32_t hresult = kHresultOk;
  uint64_t size = 0;
  uint64_t items = 0;
};

class ScriptedBin final : public platform::RecycleBin {
 public:
  ScriptedBin(Query query, uint32_t empty_result) : query_(query), empty_result_(empty_result) {}
  std::optional<platform::IoError> move_to(std::string_view, uint64_t) override {
    return platform::io_failure("not here");
  }
  Expected<platform::RecycleBinInfo, platform::IoError> query() override {
    if (query_.hresult != kHresultOk) return platform::hresult_error(query_.hresult);
    return platform::RecycleBinInfo{query_.size, query_.items};
  }
  std::optional<platform::IoError> empty() override {
    ++emptied;
    if (empty_result_ == kHresultOk) return std::nullopt;
    return platform::hresult_error(empty_result_);
  }
  int emptied = 0;

 private:
  Query query_;
  uint32_t empty_result_;
};

TEST(EmptyTrash, AnswersTheSizeBeforeEmptyingOrTheFailureWithItsCode) {
  struct Case {
    const char* what;
    Query info;
    uint32_t empty_result;
    std::optional<uint64_t> freed;
    std::string error;
  };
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedBin bin(c.info, c.empty_result);
    testing::RecordingSink sink;

    auto answer = empty_trash(bin, sink);
    auto outcome = remove_recycle_bin(bin);

    if (c.freed) {
      ASSERT_TRUE(answer.ok());
      EXPECT_EQ(answer.value(), *c.freed);
      EXPECT_EQ(sink.payloads("trash-emptied"), std::vector<Json>{Json(*c.freed)});
      EXPECT_EQ(outcome.kind, RemovalOutcome::Kind::Freed);
      EXPECT_EQ(outcome.bytes, *c.freed);
    } else {
      ASSERT_FALSE(answer.ok());
      EXPECT_EQ(answer.error().text, c.error);
      EXPECT_TRUE(sink.events.empty());
      EXPECT_EQ(outcome.kind, RemovalOutcome::Kind::Failed);
      EXPECT_EQ(outcome.message, c.error);
    }
  }
}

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
      EXPECT_EQ(Json(category).dump(), R"({"size":0,"items":[]})");
      continue;
    }
    ASSERT_EQ(category.items.size(), 1u);
    const auto& item = category.items[0];
    EXPECT_EQ(category.size, c.info.size);
    EXPECT_EQ(item.category_name, "Recycle Bin");
    EXPECT_EQ(item.path, "recyclebin://all");
    EXPECT_TRUE(item.explanation.has_value());
    EXPECT_EQ(Json(item.sub_items).dump(),
              Json::array(
                  {{{"name", c.sub_item}, {"path", "recyclebin://all"}, {"size", c.info.size}, {"type", "directory"}}})
                  .dump());
    EXPECT_EQ(bin.emptied, 0);
  }
}

}  // namespace
}  // namespace kelpa
