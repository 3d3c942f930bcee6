// The rule that counts a file with several names as a clean frees it, over rows of a scan's
// results: in the one row that holds every name, as shared bytes of the rows that hold them all,
// nowhere where one is not offered.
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

// The rows left and what they show, in result order: "C:\\s 0" for a row, "+10 C:\\s C:\\a\\node_modules"
// for shared bytes an item names, then each category's total.
std::vector<std::string> shown(const ScanResults& results) {
  std::vector<std::string> out;
  for (const ScanCategory* category : {&results.developer_junk, &results.project_deps}) {
    for (const ScanItem& item : category->items) {
      if (item.sub_items.empty()) out.push_back(item.path + " " + std::to_string(item.size));
      for (const SubItem& sub : item.sub_items) out.push_back(sub.path + " " + std::to_string(sub.size));
      for (const SharedBytes& shared : item.shared) {
        std::string text = "+";
        text += std::to_string(shared.size);
        for (const auto& path : shared.paths) text += " " + path;
        out.push_back(text);
      }
    }
    out.push_back("= " + std::to_string(category->size));
  }
  return out;
}

struct Case {
  const char* what;
  std::vector<std::string> names;  // met by the walks, of one file with `links` names, 10 bytes
  uint32_t links;
  std::string kept;  // a name on the Keep List: the walks' rows count without it
  std::vector<std::string> shown;
};

TEST(LinkedFiles, ARowShowsWhatItAloneFreesAndNamesTheBytesItShares) {
  const std::string both = "+10 C:\\a\\node_modules C:\\b\\node_modules";
  const std::string all = "+10 C:\\s C:\\a\\node_modules C:\\b\\node_modules";
  const Case cases[] = {
      {"every name offered",
       {"C:\\s\\f", "C:\\a\\node_modules\\f", "C:\\b\\node_modules\\f"},
       3,
       "",
       {"C:\\s 0", all, "= 0", "C:\\a\\node_modules 0", all, "C:\\b\\node_modules 0", all, "= 0"}},
      {"met in another order and spelling",
       {"C:\\b\\node_modules\\f", "C:\\a/node_modules\\f", "C:\\s\\f"},
       3,
       "",
       {"C:\\s 0", all, "= 0", "C:\\a\\node_modules 0", all, "C:\\b\\node_modules 0", all, "= 0"}},
      // The store's own row counted none of the names: it shows what it showed.
      {"two rows of three names, the third met by no walk",
       {"C:\\a\\node_modules\\f", "C:\\b\\node_modules\\f"},
       3,
       "",
       {"C:\\s 0", "= 0", "= 0"}},
      {"two rows hold every name",
       {"C:\\a\\node_modules\\f", "C:\\b\\node_modules\\f"},
       2,
       "",
       {"C:\\s 0", "= 0", "C:\\a\\node_modules 0", both, "C:\\b\\node_modules 0", both, "= 0"}},
      // A row this rule leaves empty goes; one it never touched shows what it showed.
      {"a name in no row",
       {"C:\\a\\node_modules\\f", "C:\\Documents\\f"},
       2,
       "",
       {"C:\\s 0", "= 0", "C:\\b\\node_modules 0", "= 0"}},
      {"a kept name",
       {"C:\\s\\f", "C:\\a\\node_modules\\f"},
       2,
       "C:\\s\\f",
       {"C:\\s 0", "= 0", "C:\\b\\node_modules 0", "= 0"}},
      {"two names in one row",
       {"C:\\a\\node_modules\\f", "C:\\a\\node_modules\\g"},
       2,
       "",
       {"C:\\s 0", "= 0", "C:\\a\\node_modules 10", "C:\\b\\node_modules 0", "= 10"}},
      {"one name met twice, the other met by no walk",
       {"C:\\s\\f", "C:\\s\\f"},
       2,
       "",
       {"= 0", "C:\\a\\node_modules 0", "C:\\b\\node_modules 0", "= 0"}},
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
    EXPECT_EQ(shown(results), c.shown) << c.what;
  }
}

// Rows that keep bytes of their own stay, and a list shown largest first is ordered again by what
// its rows now show: the project whose files all lie in the store falls behind the other.
TEST(LinkedFiles, ARowWithBytesOfItsOwnStaysAndTheListKeepsLargestFirst) {
  ScanResults results = three_rows({"C:\\s\\f", "C:\\a\\node_modules\\f"});
  results.project_deps.items[0].size = results.project_deps.items[0].sub_items[0].size = 15;
  results.project_deps.items[1].size = results.project_deps.items[1].sub_items[0].size = 12;
  results.project_deps.size = 27;
  LinkedFiles files;
  files.note(platform::FileId{1, 7}, 2, 10, "C:\\s\\f");
  files.note(platform::FileId{1, 7}, 2, 10, "C:\\a\\node_modules\\f");
  files.settle(results, [](std::string_view) { return false; });
  const std::string shared = "+10 C:\\s C:\\a\\node_modules";
  EXPECT_EQ(shown(results), (std::vector<std::string>{"C:\\s 0", shared, "= 0", "C:\\b\\node_modules 12",
                                                      "C:\\a\\node_modules 5", shared, "= 17"}));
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
