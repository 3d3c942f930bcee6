// Finding projects below the project roots: markers, the folders never entered, the depth limit and
// the order of discovery.
#include "scanners/projects/projects.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "project_tree.h"

namespace kelpa {
namespace {

using testing::ProjectTree;

// find_projects appends to the given vector, starting at depth 0 on the root itself.
std::vector<std::string> found_below(ProjectTree& t, const std::string& root) {
  std::vector<std::string> projects;
  find_projects(t.fs, t.win(root), 0, t.progress, projects);
  return projects;
}

// Home roots come first in a fixed order (Development, Desktop, source\repos) whatever order they
// were created in, then the extra roots; Projects is a file and E does not exist, so neither is
// kept.
TEST(ProjectRoots, HomeRootsInOrderThenExtraRootsLessWhatIsNoFolder) {
  ProjectTree t;
  for (const char* root : {"Users/ana/source/repos", "Users/ana/Desktop", "Users/ana/Development", "D"}) t.folder(root);
  t.file("Users/ana/Projects", 10);  // a file, not a folder
  auto roots = project_roots(t.fs, t.home, {t.win("D"), t.win("E")});
  EXPECT_EQ(roots, (std::vector<std::string>{t.win("Users/ana/Development"), t.win("Users/ana/Desktop"),
                                             t.home + "\\source\\repos", t.win("D")}));
}

// Each marker in kProjectMarkers makes its folder a project, and so do a folder named
// App.xcodeproj, a file named exactly .xcodeproj and a .git folder; "outer/inner" is never reached
// because the search stops at "outer", and a file named App.XCODEPROJ makes no project.
TEST(FindProjects, EveryMarkerMakesAProjectAndTheSearchStopsThere) {
  ProjectTree t;
  const std::string root = "Users/ana/Development/";
  int i = 0;
  for (std::string_view marker : kProjectMarkers)
    t.file(root + "p" + std::to_string(i++) + "/" + std::string(marker), 1);
  t.folder(root + "mac/App.xcodeproj");
  t.file(root + "bare/.xcodeproj", 1);
  t.folder(root + "git-folder/.git");
  t.file(root + "outer/package.json", 1);
  t.file(root + "outer/inner/Cargo.toml", 1);
  t.file(root + "plain/readme.md", 1);
  t.file(root + "suffix/App.XCODEPROJ", 1);

  auto projects = found_below(t, "Users/ana/Development");
  std::sort(projects.begin(), projects.end());
  std::vector<std::string> expected;
  for (int k = 0; k < i; ++k) expected.push_back(t.win(root + "p" + std::to_string(k)));
  for (const char* p : {"mac", "bare", "git-folder", "outer"}) expected.push_back(t.win(root + p));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(projects, expected);
  EXPECT_TRUE(is_project_dir(t.fs, t.win(root + "mac")));
  EXPECT_FALSE(is_project_dir(t.fs, t.win(root + "suffix")));
}

// Only "a/b/c/four" is found: "five" lies five levels below the root, the hidden, AppData and
// node_modules folders are skipped, and on POSIX the symlinked folder is not followed.
TEST(FindProjects, HiddenAppDataNodeModulesLinksAndTheFifthLevelAreNeverEntered) {
  ProjectTree t;
  const std::string root = "Users/ana/Projects/";
  for (const char* p : {".hidden/p", "AppData/p", "node_modules/p", "a/b/c/d/five", "a/b/c/four"}) {
    t.file(root + p + "/package.json", 1);
  }
  t.file("Users/ana/elsewhere/linked/package.json", 1);
#ifndef _WIN32
  std::filesystem::create_directory_symlink(t.host("Users/ana/elsewhere"), t.host(root + "link"));
#endif
  EXPECT_EQ(found_below(t, "Users/ana/Projects"), std::vector<std::string>{t.win(root + "a/b/c/four")});
}

// The root's own package.json makes no project, and the results come root by root in project_roots
// order, Development before Documents.
TEST(FindProjects, EachRootIsSearchedDepthFirstAndTheRootItselfIsNeverAProject) {
  ProjectTree t;
  t.file("Users/ana/Development/package.json", 1);
  t.file("Users/ana/Development/one/two/go.mod", 1);
  t.file("Users/ana/Documents/three/Gemfile", 1);
  std::vector<std::string> projects;
  for (const auto& root : project_roots(t.fs, t.home, {})) find_projects(t.fs, root, 0, t.progress, projects);
  EXPECT_EQ(projects,
            (std::vector<std::string>{t.win("Users/ana/Development/one/two"), t.win("Users/ana/Documents/three")}));
}

TEST(FindProjects, ACancelledScanFindsNothingMore) {
  ProjectTree t;
  t.file("Users/ana/Development/x/package.json", 1);
  t.cancel = true;
  EXPECT_TRUE(found_below(t, "Users/ana/Development").empty());
}

}  // namespace
}  // namespace kelpa
