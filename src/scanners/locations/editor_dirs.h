// The code editors whose per-user folders (below the roaming application-data folder) share one
// layout: Chromium caches at the top, "User/globalStorage" and "User/workspaceStorage" inside.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"

namespace kelpa {

inline constexpr std::array<std::string_view, 11> EDITOR_DIRS = {
    "Cursor",          "Code", "Code - Insiders", "VSCodium", "Windsurf",     "Antigravity",
    "Antigravity IDE", "Trae", "Trae CN",         "Kiro",     "Sublime Text",
};

struct EditorRow {
  std::string name;
  std::string folder;  // roaming application data joined with the name
};

// One row per name of EDITOR_DIRS, in its order.
std::vector<EditorRow> editor_profile_rows(const platform::Environment& env, std::string_view home);

}  // namespace kelpa
