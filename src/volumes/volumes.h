// The startup disk's status, the list of volumes a scan can cover, and the user's choice of extra
// drives ("scan_volumes.json"). Drive roots are compared as paths: "d:/" equals "D:\".
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/expected.h"
#include "base/json_fwd.h"
#include "platform/platform.h"
#include "settings/settings_file.h"

namespace kelpa {

// The extra drive roots the user chose for scanning, and the file that keeps them.
struct VolumeSelection {
  std::mutex mutex;
  std::vector<std::string> roots;
  uint64_t generation = 0;  // grows with every change, so saves can be ordered
  // A list of drive roots Kelpa knows: a megabyte holds far more than any machine attaches.
  SettingsFile file{"scan_volumes.json", 1u << 20};
};

struct DiskStatus {
  uint64_t total = 0;
  uint64_t free = 0;  // available to the calling user
  uint64_t used = 0;  // total minus all free bytes
  double percentage_used = 0;
  uint64_t purgeable = 0;
};

struct Volume {
  std::string path;
  std::string name;
  uint64_t total = 0;
  uint64_t free = 0;
  bool is_startup = false;
  bool is_external = false;
  bool selected = false;
};

void to_json(Json& j, const DiskStatus& v);
void to_json(Json& j, const Volume& v);

inline constexpr const char* kDiskStatusErrorText = "Failed to read disk status";

Expected<DiskStatus> disk_status(const platform::Volumes& volumes, std::string_view root);
// SystemDrive followed by "\", "C:\" when unset.
std::string system_drive_root(const platform::Environment& env);
//   label "Data" => "Data (D:)";  label "" => "Local Disk (D:)";  no label => "D:"
Volume build_volume(const platform::Platform& platform, const std::string& root, bool is_startup, bool selected);

// The requested texts that name an attached drive other than the system drive, as sent.
std::vector<std::string> keep_known_volume_roots(const std::vector<std::string>& requested,
                                                 const std::string& system_root,
                                                 const std::vector<std::string>& attached);
// The attached roots that some saved text names, in drive order.
std::vector<std::string> keep_selected_roots(const std::vector<std::string>& attached,
                                             const std::vector<std::string>& saved);

// An empty selection when the file is missing, unreadable or not a JSON array of strings.
std::vector<std::string> load_volume_selection(platform::LocalData& local_data, VolumeSelection& selection);
void register_volume_selection(VolumeSelection& selection, std::vector<std::string> roots);
std::vector<std::string> snapshot_volume_selection(VolumeSelection& selection);
// The attached drive roots that match the saved selection, in drive order.
std::vector<std::string> selected_extra_roots(const platform::Platform& platform, VolumeSelection& selection);

Expected<DiskStatus> get_disk_status(const platform::Platform& platform);
std::vector<Volume> list_volumes(const platform::Platform& platform, VolumeSelection& selection);
// The page's change of the selection (against the one this process holds) laid over what another
// process stored since, under the file's lock ("scan_volumes.json.lock"); a root the page drops
// goes, one another process chose and the page never knew of stays. Answers "" or the error text
// of the settings folder, the lock or the write; the selection in memory is replaced either way.
[[nodiscard]] std::string set_selected_volumes(const platform::Platform& platform, VolumeSelection& selection,
                                               const std::vector<std::string>& paths);

}  // namespace kelpa
