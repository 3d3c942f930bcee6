/*
 * Builds the startup disk's status and the volume rows for the page, and keeps the user's choice
 * of extra drives in memory and in a settings file. The in-memory roots are read and replaced only
 * under the selection's mutex, and listing and scanning work from snapshot copies. A save takes
 * the file's lock, rereads the stored list, merges the page's change over it, and then writes it.
 * That write carries a generation number taken in the same locked step that replaced the memory
 * copy.
 */
#include "volumes/volumes.h"

#include <nlohmann/json.hpp>

#include "base/win_path.h"
#include "scan/path_helpers.h"
#include "settings/merged_list.h"

namespace kelpa {
namespace {

// The texts of a selection file; nullopt when it is not a JSON array of strings.
std::optional<std::vector<std::string>> selection_from_text(std::string_view bytes) {
  auto json = parse_settings_json(bytes);
  if (!json || !json->is_array()) return std::nullopt;
  std::vector<std::string> roots;
  for (const auto& entry : *json) {
    // A single entry that is not a string rejects the whole file rather than keeping the rest.
    if (!entry.is_string()) return std::nullopt;
    roots.push_back(entry.get<std::string>());
  }
  return roots;
}

bool names_root(const std::vector<std::string>& texts, const std::string& root) {
  for (const auto& text : texts) {
    // Matching uses paths_equal rather than plain string equality.
    if (win_path::paths_equal(text, root)) return true;
  }
  return false;
}

}  // namespace

Expected<DiskStatus> disk_status(const platform::Volumes& volumes, std::string_view root) {
  auto space = volumes.disk_space(root);
  // A zero total is refused, so the percentage below never divides by zero.
  if (!space || space->total == 0) return Error{kDiskStatusErrorText};
  DiskStatus s;
  s.total = space->total;
  s.free = space->available;
  // used counts the space that is free to any user (total_free), not only to this one, and min
  // keeps the subtraction from wrapping. Example: total 500 and total_free 200 give used 300,
  // which is 60 percent.
  s.used = space->total - std::min(space->total_free, space->total);
  s.percentage_used = static_cast<double>(s.used) / static_cast<double>(s.total) * 100.0;
  return s;
}

std::string system_drive_root(const platform::Environment& env) { return env.var("SystemDrive").value_or("C:") + "\\"; }

Volume build_volume(const platform::Platform& platform, const std::string& root, bool is_startup, bool selected) {
  std::string designator = root;
  while (!designator.empty() && designator.back() == '\\') designator.pop_back();
  Volume v;
  v.path = root;
  auto label = platform.volumes.volume_label(root);
  if (!label) {
    v.name = designator;
  } else if (label->empty()) {
    v.name = "Local Disk (" + designator + ")";
  } else {
    v.name = *label + " (" + designator + ")";
  }
  v.is_external = platform.fs.drive_type(root) == platform::DriveType::Removable;
  // When the disk status cannot be read, total and free stay 0 and the row is still returned.
  if (auto status = disk_status(platform.volumes, root)) {
    v.total = status.value().total;
    v.free = status.value().free;
  }
  v.is_startup = is_startup;
  v.selected = selected;
  return v;
}

std::vector<std::string> keep_known_volume_roots(const std::vector<std::string>& requested,
                                                 const std::string& system_root,
                                                 const std::vector<std::string>& attached) {
  std::vector<std::string> kept;
  for (const auto& text : requested) {
    // The system drive is dropped even when attached, since list_volumes always adds it as
    // selected.
    if (win_path::paths_equal(text, system_root)) continue;
    if (names_root(attached, text)) kept.push_back(text);
  }
  return kept;
}

std::vector<std::string> keep_selected_roots(const std::vector<std::string>& attached,
                                             const std::vector<std::string>& saved) {
  std::vector<std::string> chosen;
  // Walking the attached roots, not the saved texts, gives the attached spelling and order and
  // drops saved roots that are not attached now.
  for (const auto& root : attached) {
    if (names_root(saved, root)) chosen.push_back(root);
  }
  return chosen;
}

std::vector<std::string> load_volume_selection(platform::LocalData& local_data, VolumeSelection& selection) {
  std::vector<std::string> roots;
  selection.file.load(local_data, [&roots](std::string_view bytes) {
    auto read = selection_from_text(bytes);
    // The callback answers whether the bytes were accepted; roots stays empty when they were not.
    if (read) roots = std::move(*read);
    return read.has_value();
  });
  return roots;
}

void register_volume_selection(VolumeSelection& selection, std::vector<std::string> roots) {
  std::lock_guard lock(selection.mutex);
  selection.roots = std::move(roots);
}

std::vector<std::string> snapshot_volume_selection(VolumeSelection& selection) {
  std::lock_guard lock(selection.mutex);
  return selection.roots;
}

std::vector<std::string> selected_extra_roots(const platform::Platform& platform, VolumeSelection& selection) {
  auto saved = snapshot_volume_selection(selection);
  // An empty selection skips listing the attached drives.
  if (saved.empty()) return {};
  return keep_selected_roots(attached_drive_roots(platform.env, platform.fs), saved);
}

Expected<DiskStatus> get_disk_status(const platform::Platform& platform) {
  return disk_status(platform.volumes, system_drive_root(platform.env));
}

std::vector<Volume> list_volumes(const platform::Platform& platform, VolumeSelection& selection) {
  auto saved = snapshot_volume_selection(selection);
  std::vector<Volume> rows;
  // The system drive comes first, flagged as the startup drive and always selected.
  rows.push_back(build_volume(platform, system_drive_root(platform.env), true, true));
  for (const auto& root : attached_drive_roots(platform.env, platform.fs)) {
    rows.push_back(build_volume(platform, root, false, names_root(saved, root)));
  }
  return rows;
}

std::string set_selected_volumes(const platform::Platform& platform, VolumeSelection& selection,
                                 const std::vector<std::string>& paths) {
  auto kept = keep_known_volume_roots(paths, system_drive_root(platform.env),
                                      attached_drive_roots(platform.env, platform.fs));
  // Another Kelpa may have stored its own choice since this one read the file: the page's change
  // (against the selection this process holds, which it was answered) is laid over the stored one,
  // the file's lock held from that read to the end of the write.
  auto held = selection.file.lock(platform.local_data);
  std::optional<std::vector<std::string>> stored;
  // The stored list is read only while the lock is held. Without the lock, or when the file has no
  // content, stored stays empty and the page's kept list alone replaces memory.
  if (held) {
    auto bytes = selection.file.read_current(platform.local_data);
    if (bytes && *bytes) stored = selection_from_text(**bytes);
  }
  std::vector<std::string> chosen;
  uint64_t generation;
  {
    std::lock_guard lock(selection.mutex);
    chosen = stored ? merged_list(*stored, selection.roots, kept) : kept;
    selection.roots = chosen;
    // The generation is bumped in the same locked step that replaces the roots, so each generation
    // matches exactly one content.
    generation = ++selection.generation;
  }
  // The lock's error is answered only after memory is updated, and no write is tried without the
  // lock.
  if (!held) return held.error().text;
  return selection.file.save(platform.local_data, generation, settings_json_text(Json(chosen)));
}

}  // namespace kelpa
