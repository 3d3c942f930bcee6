// Build output of every project and the shared Cargo target folders: the names reported under a
// project, the folders never searched, and the target folders cargo configuration names.
#include "scanners/projects/build_artifacts.h"

#include <gtest/gtest.h>

#include "project_tree.h"
#include "scan/walkers.h"
#include "scanners/projects/cargo_target_dir.h"

namespace kelpa {
namespace {

using testing::ProjectTree;

std::vector<std::string> row_names(const ScanItem& item) {
  std::vector<std::string> names;
  for (const auto& row : item.sub_items) names.push_back(row.name);
  std::sort(names.begin(), names.end());
  return names;
}

const ScanItem* item_named(const ScanCategory& category, const std::string& name) {
  for (const auto& item : category.items) {
    if (item.category_name == name) return &item;
  }
  return nullptr;
}

TEST(CargoTargetDir, ReadsTargetDirOfTheBuildTableOnly) {
  ProjectTree t;
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"[build]\ntarget-dir = \"out\" # shared\n", "out"},
      {"[build]\r\ntarget-dir='C:\\cargo'\r\n", "C:\\cargo"},
      {"[build]\n\n# target-dir = \"no\"\njobs = 4\n  target-dir   =   \"\"\"x y\"  \n", "x y"},
      {"[build]\ntarget-dir\ntarget-dir = \"late\"\n", std::nullopt},
      {"[build]\ntarget-directory = \"x\"\n", std::nullopt},
      {"[build]\ntarget-dir = \"\"\ntarget-dir = \"second\"\n", "second"},
      {"[alias]\ntarget-dir = \"x\"\n", std::nullopt},
      {"[build] \ntarget-dir = \"x\"\n", "x"},
      {"[ build ]\ntarget-dir = \"x\"\n", std::nullopt},
      {"[build]\n[profile]\ntarget-dir = \"x\"\n", std::nullopt},
      {"target-dir = \"x\"\n", std::nullopt},
      {"[build]\ntarget-dir = \"\xff\"\n", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    t.text("config.toml", text);
    EXPECT_EQ(cargo_target_dir(t.fs, t.win("config.toml")), expected) << text;
  }
  EXPECT_EQ(cargo_target_dir(t.fs, t.win("missing.toml")), std::nullopt);
}

TEST(CargoTargetDir, RelativeValuesResolveLikeCargoByTheirText) {
  EXPECT_EQ(resolve_target_dir("C:\\p\\shop", "out"), "C:\\p\\shop\\out");
  EXPECT_EQ(resolve_target_dir("C:\\p\\shop", "../target"), "C:\\p\\target");
  EXPECT_EQ(resolve_target_dir("C:\\p\\shop", "./a/./b/../c"), "C:\\p\\shop\\a\\c");
  EXPECT_EQ(resolve_target_dir("C:\\p", "../../../x"), "C:\\x");
  EXPECT_EQ(resolve_target_dir("C:\\p\\shop", "D:\\cargo"), "D:\\cargo");
  EXPECT_EQ(resolve_target_dir("C:\\p\\shop", "\\cargo"), "\\cargo");
}

TEST(ScanBuildArtifacts, OutputNamesDependOnTheProjectsOwnFiles) {
  ProjectTree t;
  const std::string d = "Users/ana/Development/";
  t.file(d + "web/package.json", 10);
  for (const char* out :
       {"build/a", "dist/a", ".next/a", ".nx/cache/a", ".angular/cache/a", "app/dist/a", "app/package.json",
        "lib/sub/dist/a", "lib/sub/package.json", "lib/sub/deeper/dist/a", "lib/sub/deeper/package.json",
        "node_modules/pkg/dist/a", "node_modules/pkg/package.json", "target/dist/a", "empty-dist/package.json"}) {
    t.file(d + "web/" + out, 2000);
  }
  t.folder(d + "web/empty-dist/dist");
  t.file(d + "plain/build/a", 2000);
  t.file(d + "plain/dist/a", 2000);
  t.file(d + "plain/__pycache__/a.pyc", 2000);
  t.file(d + "rust/Cargo.toml", 10);
  t.file(d + "rust/target/debug/a", 2000);
  t.file(d + "rust/build/a", 2000);

  auto category = scan_build_artifacts(t.platform, {t.win(d + "web"), t.win(d + "plain"), t.win(d + "rust")}, t.home,
                                       t.progress);

  const ScanItem* web = item_named(category, "web");
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(row_names(*web), (std::vector<std::string>{".angular\\cache", ".next", ".nx\\cache", "app\\dist", "build",
                                                       "dist", "lib\\sub\\dist"}));
  const ScanItem* plain = item_named(category, "plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(row_names(*plain), std::vector<std::string>{"__pycache__"});
  const ScanItem* rust = item_named(category, "rust");
  ASSERT_NE(rust, nullptr);
  EXPECT_EQ(row_names(*rust), std::vector<std::string>{"target"});
  EXPECT_EQ(rust->sub_items[0].path, t.win(d + "rust/target"));
  EXPECT_EQ(rust->size, dir_size_on_disk(t.platform, t.win(d + "rust/target"), 0));
  EXPECT_EQ(category.items.front().category_name, "web");
  EXPECT_EQ(category.size, web->size + plain->size + rust->size);
  EXPECT_EQ(web->explanation, std::string(kBuildArtifactsExplanation));
}

TEST(ScanBuildArtifacts, SharedTargetsFromTheEnvironmentTheUserAndProjectsAreReportedOnce) {
  ProjectTree t;
  const std::string d = "Users/ana/Development/";
  t.file("shared/debug/a", 5000);
  t.file("user-target/debug/a", 4000);
  t.file("Users/ana/relative-target/debug/a", 3000);
  t.text("Users/ana/.cargo/config.toml", "[build]\ntarget-dir = \"" + t.win("user-target") + "\"\n");
  t.text("Users/ana/.cargo/config", "[build]\ntarget-dir = \"relative-target\"\n");
  t.env.set("CARGO_TARGET_DIR", t.win("shared"));
  // Two projects naming one folder by different texts, and one keeping its target inside itself.
  t.file(d + "a/Cargo.toml", 10);
  t.text(d + "a/.cargo/config.toml", "[build]\ntarget-dir = \"../../../../shared\"\n");
  t.file(d + "b/Cargo.toml", 10);
  t.text(d + "b/.cargo/config", "[build]\ntarget-dir = '" + t.win("shared") + "'\n");
  t.file(d + "c/Cargo.toml", 10);
  t.text(d + "c/.cargo/config.toml", "[build]\ntarget-dir = \"out\"\n");
  t.file(d + "c/out/debug/a", 2000);

  auto category = scan_build_artifacts(t.platform, {t.win(d + "a"), t.win(d + "b"), t.win(d + "c")}, t.home,
                                       t.progress);

  std::vector<std::string> shared;
  for (const auto& item : category.items) {
    if (item.category_name != kSharedTargetName) continue;
    shared.push_back(item.path);
    ASSERT_EQ(item.sub_items.size(), 1u);
    EXPECT_EQ(item.sub_items[0].name, item.path);
    EXPECT_EQ(item.size, item.sub_items[0].size);
    EXPECT_EQ(item.explanation, std::string(kSharedTargetExplanation));
  }
  EXPECT_EQ(shared,
            (std::vector<std::string>{t.win("shared"), t.win("user-target"), t.win("Users/ana/relative-target")}));
}

TEST(ScanBuildArtifacts, BlankMissingOrProjectOwnedTargetsAreNotShared) {
  ProjectTree t;
  const std::string d = "Users/ana/Development/";
  t.file(d + "rust/Cargo.toml", 10);
  t.file(d + "rust/target/a", 2000);
  for (const std::string& value : {std::string(" \t "), t.win("missing"), t.win(d + "rust/target")}) {
    t.env.set("CARGO_TARGET_DIR", value);
    auto category = scan_build_artifacts(t.platform, {t.win(d + "rust")}, t.home, t.progress);
    ASSERT_EQ(category.items.size(), 1u) << value;
    EXPECT_EQ(category.items[0].category_name, "rust") << value;
  }
}

}  // namespace
}  // namespace kelpa
