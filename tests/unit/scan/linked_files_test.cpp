// The rule that counts a file with several names as a clean frees it, over rows of a scan's
// results: once where every name is offered, nowhere where one is not.
#include "scan/linked_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace kelpa {
namespace {

// The pnpm store (Developer Junk), then two projects' node_modules (Project Dependencies), each
// row counting 10 bytes for every name of the file a walk met inside it, as the walks count.
ScanResults three_rows(const std::vector<std::string>& names) {
  auto counted = [&](const std::string& row) {
    std::set<std::string> inside;
    for (std::string name : names) {
      std::replace(name.begin(), name.end(), '/', '\\');
      if (name.starts_with(row + "\\")) inside.insert(name);
    }
    return 10 * inside.size();
  };
  ScanResults results;
  results.developer_junk.items.push_back({"pnpm Store", "C:\\s", counted("C:\\s"), {}, {}, Reclaim::Costly});
  results.developer_junk.size = results.developer_junk.items[0].size;
  for (const std::string project : {"C:\\a", "C:\\b"}) {
    const uint64_t size = counted(project + "\\node_modules");
    ScanItem item{project, project, size, {}, {}, Reclaim::Costly};
    item.sub_items.push_back({"node_modules", project + "\\node_modules", size, "directory", {}, {}});
    results.project_deps.items.push_back(item);
    results.project_deps.size += size;
  }
  return results;
}

struct Case {
  const char* what;
  std::vector<std::string> names;  // met by the walks, of one file with `links` names, 10 bytes
  uint32_t links;
  std::string kept;  // a name on the Keep List: the walks' rows count without it
  uint64_t store, a, b;
};

TEST(LinkedFiles, AFileCountsOnceWhereEveryNameIsOfferedAndNowhereWhereOneIsNot) {
  const Case cases[] = {
      {"every name offered", {"C:\\s\\f", "C:\\a\\node_modules\\f", "C:\\b\\node_modules\\f"}, 3, "", 10, 0, 0},
      {"met in another order and spelling",
       {"C:\\b\\node_modules\\f", "C:\\a/node_modules\\f", "C:\\s\\f"},
       3,
       "",
       10,
       0,
       0},
      {"the store not offered", {"C:\\a\\node_modules\\f", "C:\\b\\node_modules\\f"}, 3, "", 0, 0, 0},
      {"a name in no row", {"C:\\a\\node_modules\\f", "C:\\Documents\\f"}, 2, "", 0, 0, 0},
      {"a kept name", {"C:\\s\\f", "C:\\a\\node_modules\\f"}, 2, "C:\\s\\f", 0, 0, 0},
      {"two names in one row", {"C:\\a\\node_modules\\f", "C:\\a\\node_modules\\g"}, 2, "", 0, 10, 0},
      {"one name met twice", {"C:\\s\\f", "C:\\s\\f"}, 2, "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> counted;
    for (const auto& name : c.names) {
      if (name != c.kept) counted.push_back(name);
    }
    ScanResults results = three_rows(counted);
    LinkedFiles files;
    for (const auto& name : c.names) files.note(platform::FileId{1, 7}, c.links, 10, name);
    files.settle(results, [&](std::string_view name) { return name == c.kept; });
    auto& items = results.project_deps.items;
    EXPECT_EQ(std::vector<uint64_t>(
                  {results.developer_junk.items[0].size, items[0].sub_items[0].size, items[1].sub_items[0].size}),
              std::vector<uint64_t>({c.store, c.a, c.b}))
        << c.what;
    EXPECT_EQ(results.developer_junk.size, c.store) << c.what;
    EXPECT_EQ(items[0].size, c.a) << c.what;
    EXPECT_EQ(results.project_deps.size, c.a + c.b) << c.what;
  }
}

// A row that leaves out node_modules never counted a name inside one: that name lies outside what
// is offered, so the file frees nothing and its other name in the row counts nothing.
TEST(LinkedFiles, ARowThatSkipsNodeModulesHoldsNoNameInsideOne) {
  ScanResults results = three_rows({});
  results.build_artifacts.items.push_back({"p", "C:\\p", 10, {}, {}, Reclaim::Free});
  results.build_artifacts.items[0].sub_items.push_back({"p", "C:\\p", 10, "directory", {}, {true, false}});
  results.build_artifacts.size = 10;
  LinkedFiles files;
  files.note(platform::FileId{1, 7}, 2, 10, "C:\\p\\node_modules\\x\\f");
  files.note(platform::FileId{1, 7}, 2, 10, "C:\\p\\dist\\f");
  files.settle(results, [](std::string_view) { return false; });
  EXPECT_EQ(results.build_artifacts.size, 0u);
}

}  // namespace
}  // namespace kelpa
