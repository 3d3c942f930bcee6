// The records a scan answers. Their exact JSON form (records_json.cpp): keys in declaration order,
// compact, unsigned 64-bit sizes as integers, optional keys left out rather than written empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"

namespace kelpa {

enum class Reclaim : uint8_t { Free = 0, Costly = 1, Judgment = 2, ReportOnly = 3 };
const char* reclaim_text(Reclaim r);

// How a row's folder was measured, so that a kept path inside it takes off only what the row
// counted. Not part of the JSON form.
struct MeasureRules {
  bool skip_node_modules = false;  // ".git" and "node_modules" folders left out
  bool whole_depth = false;        // every level counted, not only the first 16
};

// Whether an entry may be offered by its path. A text that is not valid UTF-8 holds a name that does
// not convert (a host name that is not UTF-8, a Windows name with an unpaired surrogate): the page
// would read it as a twin spelled with U+FFFD, and a clean of that text would take the twin. Such
// an entry is never a row of its own; removing a folder that holds it still removes it exactly.
// Nor is a path the clean refuses by its names (win_path::refused_name): one ending in a dot or a
// space or holding a colon (a host name may), or a device's name. Such an entry too is measured
// and removed only with the folder that holds it.
bool is_offerable_path(std::string_view path);

struct SubItem {
  std::string name;
  std::string path;
  uint64_t size = 0;
  std::string type;  // "directory" or "file" (the explorer also uses "node_modules")
  std::string confidence;
  MeasureRules rules{};
  // A ".git" or "node_modules" folder inside was left out of `size` (MeasureRules::skip_node_modules);
  // removing the row removes it too.
  bool holds_unmeasured = false;
};

// Bytes of files whose names lie in several rows: no row frees them alone, a clean of all the
// rows does. `paths` names every such row (a sub-item, or an item without any), in result order.
struct SharedBytes {
  uint64_t size = 0;
  std::vector<std::string> paths;
};

struct ScanItem {
  std::string category_name;
  std::string path;
  uint64_t size = 0;
  std::vector<SubItem> sub_items;
  std::optional<std::string> explanation;
  Reclaim reclaim = Reclaim::Free;
  // The shared bytes the item's rows hold, each set of rows once; never in `size`.
  std::vector<SharedBytes> shared{};
};

struct ScanCategory {
  uint64_t size = 0;
  std::vector<ScanItem> items;
};

struct FileEntry {
  std::string name;
  std::string path;
  uint64_t size = 0;
  std::string type = "file";
  uint64_t atime = 0;
  uint64_t mtime = 0;
};

struct FileCategory {
  uint64_t size = 0;
  std::vector<FileEntry> items;
};

struct Snapshot {
  std::string id;
  std::string name;
  std::string date;
  uint64_t size = 0;
};

struct SnapshotsCategory {
  uint64_t size = 0;
  std::vector<Snapshot> items;
  bool supported = false;
  bool requires_admin = false;
};

struct ScanResults {
  ScanCategory system_junk;
  ScanCategory trash;
  ScanCategory developer_junk;
  ScanCategory ai_junk;
  ScanCategory ide_junk;
  ScanCategory ai_app_junk;
  ScanCategory creative_junk;
  ScanCategory app_junk;
  ScanCategory app_leftovers;
  ScanCategory project_deps;
  ScanCategory build_artifacts;
  ScanCategory vm_images;
  ScanCategory stale_toolchains;
  ScanCategory orphaned_caches;
  ScanCategory downloads_clutter;
  ScanCategory git_refs;
  ScanCategory startup_items;
  ScanCategory agent_sessions;
  ScanCategory simulators;
  ScanCategory apple_device_files;
  ScanCategory docker_data;
  ScanCategory duplicates;
  FileCategory large_files;
  FileCategory old_files;
  SnapshotsCategory snapshots;
  // Some folder could not be read for want of permission, so the figures may fall short.
  bool unreadable_folders = false;
  // Some entry was left out of the rows because no path text names it exactly (is_offerable_path);
  // the folder that holds it still counts its bytes.
  bool unshown_names = false;
  // When the scan began, in milliseconds since 1970: a clean of its offer leaves what was written
  // or replaced since (milliseconds, as two writes within one second must be told apart).
  uint64_t scan_started_ms = 0;
};

struct ScanProgress {
  std::string path;
  uint64_t bytes_scanned = 0;
};

// One entry of the 22 ScanCategory fields, in JSON order, for code that treats them alike.
struct CategoryField {
  const char* key;
  ScanCategory ScanResults::*member;
};
extern const CategoryField kScanCategoryFields[22];

void to_json(Json& j, const SubItem& v);
void to_json(Json& j, const SharedBytes& v);
void to_json(Json& j, const ScanItem& v);
void to_json(Json& j, const ScanCategory& v);
void to_json(Json& j, const FileEntry& v);
void to_json(Json& j, const FileCategory& v);
void to_json(Json& j, const Snapshot& v);
void to_json(Json& j, const SnapshotsCategory& v);
void to_json(Json& j, const ScanResults& v);
void to_json(Json& j, const ScanProgress& v);

// Compact JSON text; invalid UTF-8 in a text becomes U+FFFD instead of failing.
std::string to_json_text(const Json& j);

}  // namespace kelpa
