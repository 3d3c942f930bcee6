/*
 * Reports an editor whose global-state database, together with its write-ahead log, passes
 * kEditorHistoryLimit. Each editor folder gets at most one ReportOnly item.
 */
#include "scanners/locations/editor_history.h"

#include "base/win_path.h"
#include "scanners/described_item.h"

namespace kelpa {
namespace {

constexpr std::string_view kName = "Oversized Editor History";

// A missing file or failed lookup counts as 0 bytes, so a database without a log is measured
// alone.
uint64_t length_or_zero(const platform::FileSystem& fs, std::string_view path) {
  auto meta = fs.metadata(path, true);
  return meta ? meta->length : 0;
}

}  // namespace

std::optional<ScanItem> oversized_editor_history_item(const platform::FileSystem& fs, const EditorRow& row) {
  std::string database = win_path::join(row.folder, "User/globalStorage/state.vscdb");
  uint64_t size = length_or_zero(fs, database) +
                  length_or_zero(fs, win_path::join(row.folder, "User/globalStorage/state.vscdb-wal"));
  // Strictly above: exactly 2,147,483,648 bytes gives nothing, and one byte more gives an item.
  if (size <= kEditorHistoryLimit) return std::nullopt;
  // The item points at the database, not the log, and carries no sub-rows.
  return described_item(std::string(kName), database, size, {}, Reclaim::ReportOnly);
}

std::vector<ScanItem> editor_history_items(const platform::FileSystem& fs, const std::vector<EditorRow>& rows) {
  std::vector<ScanItem> items;
  for (const auto& row : rows) {
    if (auto item = oversized_editor_history_item(fs, row)) items.push_back(std::move(*item));
  }
  return items;
}

std::vector<ScanItem> scan_editor_history(const platform::Platform& platform, std::string_view home) {
  return editor_history_items(platform.fs, editor_profile_rows(platform.env, home));
}

}  // namespace kelpa
