// Editors whose global state database has grown past 2 GiB. Reported for information only: the
// database is the editor's live state, so the user deals with it inside the editor.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/records.h"
#include "scanners/locations/editor_dirs.h"

namespace kelpa {

inline constexpr uint64_t kEditorHistoryLimit = 2'147'483'648;

// The "Oversized Editor History" items, at most one per editor, in EDITOR_DIRS order.
std::vector<ScanItem> scan_editor_history(const platform::Platform& platform, std::string_view home);
std::vector<ScanItem> editor_history_items(const platform::FileSystem& fs, const std::vector<EditorRow>& rows);
// Database plus write-ahead log by length; an item only above the limit.
std::optional<ScanItem> oversized_editor_history_item(const platform::FileSystem& fs, const EditorRow& row);

}  // namespace kelpa
