#include "scanners/tools/orphaned_workspaces.h"

#include <nlohmann/json.hpp>

#include "base/json_depth.h"
#include "base/win_path.h"
#include "platform/utf8.h"
#include "scan/path_helpers.h"
#include "scan/walkers.h"
#include "scanners/described_item.h"
#include "scanners/locations/editor_dirs.h"
#include "scanners/tools/workspace_target.h"

namespace kelpa {
namespace {

// The editor writes one or two addresses into it.
constexpr size_t kMaxWorkspaceFileBytes = 1u << 20;

// The "file://" address in a storage folder's workspace.json: its "folder", or, only when it has
// none, its "workspace".
std::optional<std::string> workspace_address(const platform::FileSystem& fs, const std::string& storage_folder) {
  // The read is capped, and text that is not valid UTF-8 is dropped before parsing.
  auto text = fs.read_file(win_path::join(storage_folder, "workspace.json"), kMaxWorkspaceFileBytes);
  if (!text || !platform::is_valid_utf8(*text)) return std::nullopt;
  auto document = parse_json_or_discard(*text);
  if (document.is_discarded() || !document.is_object()) return std::nullopt;
  auto member = document.find("folder");
  // "workspace" is consulted only when "folder" is absent, not when "folder" is present but is not
  // a string; in that case the folder is skipped.
  if (member == document.end()) member = document.find("workspace");
  if (member == document.end() || !member->is_string()) return std::nullopt;
  const auto& address = member->get_ref<const std::string&>();
  // Addresses with any other scheme, such as remote ones, give no target, so their storage is
  // never judged.
  if (address.size() < 7 || address.compare(0, 7, "file://") != 0) return std::nullopt;
  return address;
}

// Only a target that is definitely missing from an attached drive is gone. A target without a
// drive or share prefix would be judged against the process's working folder, so it is not judged.
bool workspace_is_gone(const platform::FileSystem& fs, const std::string& target) {
  auto prefix = win_path::parse_prefix(target);
  if (!prefix) return false;
  // The root is the drive or share prefix plus a backslash, so for "c:\Users\ann\app" the root
  // checked is "c:\".
  std::string root = target.substr(0, prefix->length) + "\\";
  // A root without metadata means the drive or share is not attached, and nothing on it is called
  // gone.
  if (!fs.metadata(root, true)) return false;
  auto exists = fs.path_exists(target);
  // A failed existence check counts as present; only a successful "does not exist" marks the
  // workspace gone.
  return exists.ok() && !*exists;
}

std::vector<std::string> orphaned_storage_folders(const platform::FileSystem& fs, const std::string& storage) {
  std::vector<std::string> names;
  // A truthy result from list_dir means the listing failed, and then no folder is reported. Names
  // are gathered first so that the file reads below happen only after the listing ends.
  if (fs.list_dir(storage, [&](const platform::DirEntry& entry) { names.push_back(entry.name); })) return {};
  std::vector<std::string> orphans;
  for (const auto& name : names) {
    std::string folder = win_path::join(storage, name);
    auto address = workspace_address(fs, folder);
    if (!address) continue;
    auto target = workspace_target_path(*address);
    // An address that yields no path, such as one with a host and no path, is skipped.
    if (target && workspace_is_gone(fs, *target)) orphans.push_back(folder);
  }
  return orphans;
}

}  // namespace

std::vector<SubItem> workspace_sub_items(const platform::Platform& platform, const std::vector<std::string>& folders,
                                         ProgressContext& context) {
  std::vector<SubItem> rows;
  for (const auto& folder : folders) {
    if (auto row = sub_item_for_path(platform, folder, context, false)) rows.push_back(std::move(*row));
  }
  return rows;
}

void scan_orphaned_workspaces(const platform::Platform& platform, std::string_view home, ProgressContext& context,
                              ScanCategory& category) {
  for (const auto& editor : editor_profile_rows(platform.env, home)) {
    // Cancellation is checked once per editor, so an editor already being measured is finished.
    if (context.cancelled()) return;
    std::string storage = win_path::join(editor.folder, "User/workspaceStorage");
    auto rows = workspace_sub_items(platform, orphaned_storage_folders(platform.fs, storage), context);
    uint64_t size = 0;
    for (const auto& row : rows) size += row.size;
    // An editor whose orphans all measured zero, or that has none, adds no item and nothing to the
    // total.
    if (size == 0) continue;
    category.size += size;
    category.items.push_back(described_item("Orphaned " + editor.name + " Workspaces", storage, size, std::move(rows),
                                            Reclaim::Judgment, "Orphaned Editor Workspaces"));
  }
}

}  // namespace kelpa
