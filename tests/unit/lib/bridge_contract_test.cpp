// The bridge's contract file (src/lib/bridge_contract.json) against the program's own tables: the
// command table with its arguments and answers, the scan's step texts, the scan answer's
// category keys and the keys of its items. The page's tests hold its declarations to the same file, so a change on one
// side fails until the other side and the file follow.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge_contract_text.h"
#include "lib/dispatcher.h"
#include "scan/records.h"
#include "scanners/scan_steps.h"

namespace kelpa {
namespace {

Json program_contract() {
  Json commands = Json::object();
  for (const CommandSignature& command : command_signatures()) {
    Json args = Json::object();
    for (const ArgSpec& arg : command.args) args[std::string(arg.key)] = std::string(arg_kind_name(arg.kind));
    commands[std::string(command.name)] = Json{{"args", args}, {"answer", std::string(command.answer)}};
  }
  Json steps = Json::array();
  for (const ScanStep& step : kScanSteps) steps.push_back(std::string(step.status));
  // The keys as the answer carries them, and those the category table treats alike.
  Json keys = Json::array();
  const Json answer = ScanResults{};
  for (const auto& [key, value] : answer.items()) keys.push_back(key);
  Json item_keys = Json::array();
  for (const CategoryField& field : kScanCategoryFields) item_keys.push_back(field.key);
  // An item with every optional key written, and the record of its shared bytes.
  ScanItem full{"n", "C:\\a", 1, {}, "why", Reclaim::Free, {{1, {"C:\\a"}}}};
  const Json item = full, shared = full.shared[0];
  Json scan_item_keys = Json::array();
  for (const auto& [key, value] : item.items()) scan_item_keys.push_back(key);
  Json shared_keys = Json::array();
  for (const auto& [key, value] : shared.items()) shared_keys.push_back(key);
  return Json{{"commands", commands},           {"scanSteps", steps},
              {"categoryKeys", keys},           {"itemCategoryKeys", item_keys},
              {"scanItemKeys", scan_item_keys}, {"sharedBytesKeys", shared_keys}};
}

TEST(BridgeContract, TheProgramsTablesAreTheContractFile) {
  Json file = Json::parse(testing::kBridgeContractText);
  Json program = program_contract();
  EXPECT_EQ(file, program) << "The program's side, to compare with src/lib/bridge_contract.json:\n" << program.dump(2);
}

TEST(BridgeContract, ABodyMayReadOnlyWhatItsTableDeclares) {
  constexpr ArgSpec declared[] = {{"paths", ArgKind::Texts}, {"enabled", ArgKind::Boolean}};
  Json args = Json::parse(R"({"paths": ["C:\\a"], "enabled": true, "extra": 1})");
  CommandArgs reader("cmd", args, declared);
  EXPECT_EQ(reader.texts("paths"), std::vector<std::string>{"C:\\a"});
  EXPECT_TRUE(reader.boolean("enabled"));
  EXPECT_THROW(reader.text("extra"), std::logic_error);
  EXPECT_THROW(reader.optional_texts("paths"), std::logic_error);
  // A body that reads after a failed argument is as wrong as one that reads first.
  const Json none = Json::object();
  CommandArgs failing("cmd", none, declared);
  (void)failing.texts("paths");
  EXPECT_FALSE(failing.ok());
  EXPECT_THROW(failing.u64("enabled"), std::logic_error);
}

}  // namespace
}  // namespace kelpa
