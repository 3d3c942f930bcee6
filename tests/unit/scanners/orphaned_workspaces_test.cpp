// Orphaned editor workspaces over a real editor storage folder whose workspaces come and go.
#include "scanners/tools/orphaned_workspaces.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/win_path.h"
#include "support/fixture_home.h"

namespace kelpa {
namespace {

using testing::file_address;
using testing::FixtureHome;
using testing::TempDir;

// Entries sit directly below this folder, one sub-folder per hash; the trailing slash lets a hash
// be appended straight onto it, and the other editors' storage folders are spelled out in full in
// the last test.
const std::string kStorage = "Users/ana/AppData/Roaming/Code/User/workspaceStorage/";

// Plain concatenation with no JSON escaping, so the address text must hold no quote or backslash;
// its length in bytes is what the first test adds to the expected size.
std::string folder_json(const std::string& address_text) { return R"({"folder":")" + address_text + R"("})"; }

// One storage entry is a hash folder holding the given workspace.json text and a 1000-byte
// state.vscdb, so a reported entry weighs 1000 plus the length of its JSON text.
void storage_entry(FixtureHome& home, const std::string& editor_storage, const std::string& hash,
                   const std::string& workspace_json) {
  home.text(editor_storage + hash + "/workspace.json", workspace_json);
  home.file(editor_storage + hash + "/state.vscdb", 1000);
}

// Answers as Windows would in a working folder that lacks every relative path; the POSIX layer
// itself cannot place a relative Windows path anywhere.
class RelativePathsMissing final : public testing::ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  // A path that parse_prefix cannot read as a Windows path is reported missing without asking the
  // wrapped file system; every other path is answered by it, so "no-drive" can never be found
  // relative to the test's working folder.
  Expected<bool, platform::IoError> path_exists(std::string_view p) const override {
    if (!win_path::parse_prefix(p)) return false;
    return real_.path_exists(p);
  }
};

// Sorting keeps the comparison independent of the order in which the storage folder lists its
// entries.
std::vector<std::string> sorted_names(const ScanItem& item) {
  std::vector<std::string> out;
  for (const auto& row : item.sub_items) out.push_back(row.name);
  std::sort(out.begin(), out.end());
  return out;
}

// Of the nine entries, only the two whose folder or workspace file is named by a drive-letter
// address and plainly absent are reported; remote, unparsable, non-object, driveless and
// unattached-drive targets are left, and so is the stray file.
TEST(OrphanedWorkspaces, ReportsStorageWhoseWorkspaceIsDefinitelyGone) {
  FixtureHome home;
  home.folder("projects/here");
  const std::string gone = file_address(home.win("projects/gone"));
  const std::string gone_workspace = file_address(home.win("ws/gone.code-workspace"));
  storage_entry(home, kStorage, "gone-folder", folder_json(gone));
  storage_entry(home, kStorage, "present", folder_json(file_address(home.win("projects/here"))));
  storage_entry(home, kStorage, "remote", folder_json("vscode-remote://ssh-remote%2Bbox/home/x"));
  // Here "folder" is a number, and the entry is expected to stay even though its "workspace" names
  // the same missing file that gets "gone-workspace" reported.
  storage_entry(home, kStorage, "number", R"({"folder":42,"workspace":")" + gone_workspace + R"("})");
  storage_entry(home, kStorage, "gone-workspace", R"({"workspace":")" + gone_workspace + R"("})");
  // Drive q: is mapped to nothing, so the folder's absence cannot be shown and the entry must
  // stay; the next test shows the same entry judged once its drive exists.
  storage_entry(home, kStorage, "unattached-drive", folder_json("file:///q%3A/work/app"));
  // The closing brace is missing, so the JSON does not parse and the entry stays.
  storage_entry(home, kStorage, "broken", R"({"folder":")" + gone + R"(")");
  storage_entry(home, kStorage, "not-an-object", R"([")" + gone + R"("])");
  // No drive in the target: it would name a folder relative to whatever the process runs in.
  storage_entry(home, kStorage, "no-drive", folder_json("file:///projects/gone"));
  home.file(kStorage + "stray-file", 10);

  RelativePathsMissing fs(home.fs);
  platform::Platform windows_like{home.env, fs, home.clock};
  ScanCategory category;
  // An item already in the category, 5 bytes in size, checks that the scan appends its own item
  // after it and adds to category.size instead of resetting it.
  category.items.push_back({"Some Tool Cache", home.win("tool"), 5, {}, std::nullopt, Reclaim::Free});
  category.size = 5;
  scan_orphaned_workspaces(windows_like, home.home, home.progress, category);

  ASSERT_EQ(category.items.size(), 2u);
  const auto& item = category.items[1];
  EXPECT_EQ(item.category_name, "Orphaned Code Workspaces");
  EXPECT_EQ(item.path, home.home + "\\AppData\\Roaming\\Code\\User\\workspaceStorage");
  EXPECT_EQ(item.reclaim, Reclaim::Judgment);
  EXPECT_EQ(sorted_names(item), (std::vector<std::string>{"gone-folder", "gone-workspace"}));
  EXPECT_EQ(item.sub_items[0].type, "directory");
  // Worked total: two state.vscdb files of 1000 bytes each, plus the byte lengths of the
  // "gone-folder" and "gone-workspace" JSON texts.
  uint64_t expected = 2000 + folder_json(gone).size() + (R"({"workspace":")" + gone_workspace + R"("})").size();
  EXPECT_EQ(item.size, expected);
  EXPECT_EQ(category.size, 5 + expected);
}

#ifndef _WIN32
// The same entry is scanned twice: first with only C mapped to the fixture root, then with E also
// mapped to an empty folder; only once E exists can e:\work\app be seen to be absent and reported.
TEST(OrphanedWorkspaces, JudgesAWorkspaceOnceItsDriveIsAttached) {
  TempDir e_drive;
  for (bool attached : {false, true}) {
    FixtureHome home;
    storage_entry(home, kStorage, "on-e", R"({"folder":"file:///e%3A/work/app"})");
    // The drive table text is "C=<folder>", followed by ";E=<folder>" when E is attached.
    auto drives = platform::DriveTable::parse("C=" + home.root.str() + (attached ? ";E=" + e_drive.str() : ""));
    platform::PosixFileSystem fs(drives);
    platform::Platform with_e{home.env, fs, home.clock};
    ScanCategory category;
    scan_orphaned_workspaces(with_e, home.home, home.progress, category);
    EXPECT_EQ(category.items.size(), attached ? 1u : 0u) << (attached ? "attached" : "not attached");
  }
}
#endif

// Storage is created in the order Code, Cursor, Sublime Text, yet the items come Cursor, Code,
// Sublime Text, so their order follows the scanner's list of editors, not the order of discovery.
TEST(OrphanedWorkspaces, GivesOneItemPerEditorInEditorOrderAndStopsWhenCancelled) {
  FixtureHome home;
  storage_entry(home, kStorage, "a", folder_json(file_address(home.win("gone"))));
  storage_entry(home, "Users/ana/AppData/Roaming/Cursor/User/workspaceStorage/", "b",
                folder_json(file_address(home.win("gone"))));
  storage_entry(home, "Users/ana/AppData/Roaming/Sublime Text/User/workspaceStorage/", "c",
                folder_json(file_address(home.win("gone"))));
  ScanCategory category;
  scan_orphaned_workspaces(home.platform, home.home, home.progress, category);
  ASSERT_EQ(category.items.size(), 3u);
  EXPECT_EQ(category.items[0].category_name, "Orphaned Cursor Workspaces");
  EXPECT_EQ(category.items[1].category_name, "Orphaned Code Workspaces");
  EXPECT_EQ(category.items[2].category_name, "Orphaned Sublime Text Workspaces");

  // With the cancel flag set before the call, the scan appends nothing at all.
  home.cancel = true;
  ScanCategory cancelled;
  scan_orphaned_workspaces(home.platform, home.home, home.progress, cancelled);
  EXPECT_TRUE(cancelled.items.empty());
}

}  // namespace
}  // namespace kelpa
