// Editor workspace storage whose workspace (a folder or a workspace file) is gone. A workspace on a
// drive that is not attached, or whose existence cannot be decided, is never reported.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/progress.h"
#include "scan/records.h"

namespace kelpa {

// Appends one "Orphaned {editor} Workspaces" item per editor with orphans, in EDITOR_DIRS order,
// after the category's items, and adds their sizes to its total. Stops before the next editor once
// the scan is cancelled.
void scan_orphaned_workspaces(const platform::Platform& platform, std::string_view home, ProgressContext& context,
                              ScanCategory& category);

// One measured row per orphaned storage folder, in order; folders that measure 0 give none.
std::vector<SubItem> workspace_sub_items(const platform::Platform& platform, const std::vector<std::string>& folders,
                                         ProgressContext& context);

}  // namespace kelpa
