// Caches of developer tools that nothing on this machine runs any more: the command is not found,
// no project under the scanned roots runs the tool through a wrapper of its own, and nothing in the
// tool's folder changed for a month. Only what the tool downloads again is offered; its settings,
// credentials and scripts lie beside that and stay.
//   ".gradle" holding caches\, wrapper\dists\, gradle.properties and init.d\, Gradle gone
//     => "Orphaned Gradle Cache" offering .gradle\wrapper\dists (caches\ is "Gradle Caches"'s)
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/progress.h"
#include "scan/records.h"

namespace kelpa {

// A tool whose folder changed within this long is in use, however it was started: a month, as
// long as a project stays untouched before it counts as idle.
inline constexpr uint64_t kToolIdleSeconds = 2'592'000;

struct OrphanedToolCache {
  std::string_view display_name;
  std::string_view folder;  // the tool's own folder, below the home folder
  std::string_view command;
  // Below `folder`: what the tool fetches again when it needs it, and nothing else of the folder.
  std::span<const std::string_view> downloads;
  // Files a project holds when it runs the tool through a wrapper, which no program search finds.
  std::span<const std::string_view> wrappers = {};
  // Downloaded models cost hours and bandwidth to fetch again whether or not Ollama is still
  // installed, so that store keeps the reclaim of its own "Ollama Models" row.
  Reclaim reclaim = Reclaim::Free;
};

// Codeium's and Windsurf's language servers; ".codeium\windsurf" holds the MCP configuration
// with its tokens, memories and chat history.
inline constexpr std::array<std::string_view, 1> kWindsurfDownloads = {"bin"};
// Beside these: gradle.properties (signing and repository passwords), init.gradle and init.d\.
inline constexpr std::array<std::string_view, 4> kGradleDownloads = {"caches", "wrapper/dists", "jdks", "native"};
inline constexpr std::array<std::string_view, 2> kGradleWrappers = {"gradlew", "gradlew.bat"};
// Beside these: bin\, the programs the user installed with `go install`.
inline constexpr std::array<std::string_view, 2> kGoDownloads = {"pkg/mod", "pkg/sumdb"};
// Go has no wrapper; a module is built by whatever Go the user's editor brings.
inline constexpr std::array<std::string_view, 1> kGoWrappers = {"go.mod"};
// Beside these: settings.xml and settings-security.xml (repository passwords), toolchains.xml.
inline constexpr std::array<std::string_view, 2> kMavenDownloads = {"repository", "wrapper/dists"};
inline constexpr std::array<std::string_view, 2> kMavenWrappers = {"mvnw", "mvnw.cmd"};
// Beside these: envs\, the user's environments, and environments.txt.
inline constexpr std::array<std::string_view, 1> kCondaDownloads = {"pkgs"};
// Beside these: the key pair that signs the user in to the model registry, and the prompt history.
inline constexpr std::array<std::string_view, 1> kOllamaDownloads = {"models"};

inline constexpr std::array<OrphanedToolCache, 6> ORPHANED_TOOL_CACHES = {{
    {"Orphaned Windsurf Data", ".codeium", "windsurf", kWindsurfDownloads},
    {"Orphaned Gradle Cache", ".gradle", "gradle", kGradleDownloads, kGradleWrappers},
    {"Orphaned Go Module Cache", "go", "go", kGoDownloads, kGoWrappers},
    {"Orphaned Maven Repository", ".m2", "mvn", kMavenDownloads, kMavenWrappers},
    {"Orphaned Conda Packages", ".conda", "conda", kCondaDownloads},
    {"Orphaned Ollama Models", ".ollama", "ollama", kOllamaDownloads, {}, Reclaim::Costly},
}};

// One "confirmed" item per orphaned tool, its sub-items the downloads that exist and that no
// developer or AI cache row offers already, largest first. `projects` are the projects under the
// scanned roots; `now` is the scan's clock. The command is looked up only for a tool whose folder
// exists, and the folder walked for recent changes only once no lookup or wrapper found the tool.
ScanCategory scan_orphaned_caches(const platform::Platform& platform, std::string_view home,
                                  const std::vector<std::string>& projects, uint64_t now, ProgressContext& context);

}  // namespace kelpa
