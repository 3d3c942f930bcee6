// Caches of developer tools whose command is no longer found on the system: the tool was
// uninstalled and left its cache behind.
#pragma once

#include <array>
#include <string_view>

#include "platform/platform.h"
#include "scan/progress.h"
#include "scan/records.h"

namespace kelpa {

struct OrphanedToolCache {
  std::string_view display_name;
  std::string_view folder;  // below the home folder
  std::string_view command;
  // Downloaded models cost hours and bandwidth to fetch again whether or not Ollama is still
  // installed, so that store keeps the reclaim of its own "Ollama Models" row.
  Reclaim reclaim = Reclaim::Free;
};

inline constexpr std::array<OrphanedToolCache, 6> ORPHANED_TOOL_CACHES = {{
    {"Orphaned Windsurf Data", ".codeium", "windsurf"},
    {"Orphaned Gradle Cache", ".gradle", "gradle"},
    {"Orphaned Go Module Cache", "go/pkg/mod", "go"},
    {"Orphaned Maven Repository", ".m2/repository", "mvn"},
    {"Orphaned Conda Packages", ".conda/pkgs", "conda"},
    {"Orphaned Ollama Models", ".ollama/models", "ollama", Reclaim::Costly},
}};

// One "confirmed" item per existing cache whose command is not found, largest first. The command
// is looked up only for a cache that exists.
ScanCategory scan_orphaned_caches(const platform::Platform& platform, std::string_view home, ProgressContext& context);

}  // namespace kelpa
