// The registry's stand-in on this host: a JSON file in the local data folder that tests seed.
#ifndef _WIN32
#include "platform/posix/posix_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/posix/posix_platform.h"
#include "support/fakes.h"

namespace kelpa::platform {
namespace {

namespace fs = std::filesystem;

// Each test gets a temp folder as the local data folder. The registry reads the JSON file that
// seed writes under it.
class PosixRegistryTest : public ::testing::Test {
 protected:
  fs::path file() const { return dir.path() / "com.kelpa.app/registry.json"; }
  void seed(const std::string& json) {
    fs::create_directories(file().parent_path());
    std::ofstream(file()) << json;
  }
  // Returns the value names of one key in the order the registry gives them. The key is expected
  // to exist.
  std::vector<std::string> names(RegistryRoot root, const std::string& key) {
    std::vector<std::string> out;
    auto values = registry.values(root, key);
    for (const auto& v : *values) out.push_back(v.name);
    return out;
  }
  // Members are built in declaration order, which matters here: data takes dir's path, and
  // registry takes data.
  kelpa::testing::TempDir dir;
  PosixLocalData data{dir.str()};
  PosixRegistry registry{data};
};

TEST_F(PosixRegistryTest, ReadsKeysValuesAndSubkeysCaseBlind) {
  // Each value's data is hex text of its raw bytes, so twelve digits give six bytes. "zz" is not
  // hex, so that value is left out of the names.
  seed(R"({
    "HKEY_CURRENT_USER\\Software\\Run": [
      {"name": "B", "type": 1, "data": "43003a000000"},
      {"name": "odd", "type": 1, "data": "zz"},
      {"name": "A", "type": 4, "data": "01000000"}],
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Uninstall\\{1}": [{"name": "DisplayName", "type": 1, "data": "41000000"}],
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Uninstall\\Two\\Deeper": []
  })");
  // Key names match in any case, and values come back in file order, not sorted.
  EXPECT_EQ(names(RegistryRoot::CurrentUser, "software\\RUN"), (std::vector<std::string>{"B", "A"}));
  auto b = registry.value(RegistryRoot::CurrentUser, "Software\\Run", "b");
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b->type, kRegSz);
  EXPECT_EQ(b->data, std::string("C\0:\0\0\0", 6));
  // Subkeys come from the longer key names: Two exists only as the parent of Two\Deeper.
  EXPECT_EQ(*registry.subkeys(RegistryRoot::LocalMachine, "SOFTWARE\\Uninstall"),
            (std::vector<std::string>{"{1}", "Two"}));
  // A key with only subkeys exists and has no values; the other hive holds nothing of it.
  EXPECT_TRUE(registry.values(RegistryRoot::LocalMachine, "SOFTWARE\\Uninstall")->empty());
  EXPECT_EQ(registry.values(RegistryRoot::CurrentUser, "SOFTWARE\\Uninstall").error().kind, IoErrorKind::NotFound);
  // The value whose data failed to parse reads as NotFound.
  EXPECT_EQ(registry.value(RegistryRoot::CurrentUser, "Software\\Run", "odd").error().kind, IoErrorKind::NotFound);
}

TEST_F(PosixRegistryTest, DeletesOneValueOfTheUsersKeyAndWritesTheFileWhole) {
  seed(R"({"HKEY_CURRENT_USER\\Software\\Run": [{"name": "A", "type": 1, "data": ""},
                                               {"name": "B", "type": 1, "data": ""}],
           "HKEY_LOCAL_MACHINE\\Software\\Run": [{"name": "A", "type": 1, "data": ""}]})");
  auto key = registry.open_user_key("Software\\Run");
  ASSERT_TRUE(key.ok());
  // A delete goes by name in any case and returns no error on success. A second delete of the same
  // value finds nothing.
  EXPECT_FALSE((*key)->delete_value("a").has_value());
  EXPECT_EQ((*key)->value("A").error().kind, IoErrorKind::NotFound);
  EXPECT_EQ((*key)->delete_value("A")->kind, IoErrorKind::NotFound);
  EXPECT_EQ(names(RegistryRoot::CurrentUser, "Software\\Run"), (std::vector<std::string>{"B"}));
  // Only the user's hive changed: the machine hive's value A is still there.
  EXPECT_EQ(names(RegistryRoot::LocalMachine, "Software\\Run"), (std::vector<std::string>{"A"}));
  // A key that is not in the file cannot be opened.
  EXPECT_FALSE(registry.open_user_key("Software\\RunOnce").ok());
}

TEST_F(PosixRegistryTest, NoFileIsAnEmptyRegistryAndABrokenOneOpensNothing) {
  // Without a file, every key is NotFound. Text that is not valid JSON makes both reads and
  // opening fail.
  EXPECT_EQ(registry.values(RegistryRoot::CurrentUser, "Software").error().kind, IoErrorKind::NotFound);
  seed("[1, 2");
  EXPECT_FALSE(registry.values(RegistryRoot::CurrentUser, "Software").ok());
  EXPECT_FALSE(registry.open_user_key("Software").ok());
}

}  // namespace
}  // namespace kelpa::platform
#endif
