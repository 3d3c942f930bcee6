// Where a scan looks for software projects and how it recognises one. The project list is built
// once per scan and read by the dependency, build-output and git-ref steps.
//   project_roots(fs, "C:\\Users\\ana", {"D:\\"})
//     => {"C:\\Users\\ana\\Development", "C:\\Users\\ana\\Documents", "D:\\"}  (the others missing)
//   a folder holding "Cargo.toml", or a child named "App.xcodeproj"  => a project
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "scan/path_helpers.h"
#include "scan/progress.h"

namespace kelpa {

inline constexpr std::array<std::string_view, 5> kProjectRootNames = {"Development", "Projects", "Documents", "Desktop",
                                                                      "source/repos"};
// Tested in this order with one metadata read each; a file or a folder of the name counts.
inline constexpr std::array<std::string_view, 9> kProjectMarkers = {
    ".git",          "package.json", "Cargo.toml", "requirements.txt", "pyproject.toml",
    "composer.json", "Gemfile",      "go.mod",     "pubspec.yaml"};
// Any entry directly inside a folder whose name ends with this marks a project too (case counts).
inline constexpr std::string_view kXcodeProjectSuffix = ".xcodeproj";
// The finder looks this many levels below a root at most (the root's children are level 0).
inline constexpr uint32_t kProjectSearchDepth = 3;

// The home-relative roots, then the extra roots in their order, less those that are not existing
// folders (links followed).
std::vector<std::string> project_roots(const platform::FileSystem& fs, std::string_view home,
                                       const std::vector<std::string>& extra_roots);

// Appends the projects found below `folder` in discovery order (depth first, listing order). Never
// enters a project, a name starting with ".", "AppData", "node_modules" or a link; stops once the
// scan is cancelled (read on entry to each folder).
void find_projects(const platform::FileSystem& fs, std::string_view folder, uint32_t depth, ProgressContext& context,
                   std::vector<std::string>& projects);

// One project reached by several paths (a root that is a link into a selected drive, two roots
// over one folder) is one place, offered and counted once: of its paths stays the one whose text
// is where it really lies, so its rows name the place and not a way to it, as the Keep List and
// the clean's check of the real location do; without one, the first found. The order of the rest
// stays. A path whose identity cannot be told stays.
//   {"C:\\Users\\ana\\Projects\\app", "D:\\code\\app"}, Projects a link to D:\\code
//     => {"D:\\code\\app"}
void keep_one_path_per_place(const platform::FileSystem& fs, std::vector<std::string>& projects);

bool is_project_dir(const platform::FileSystem& fs, std::string_view folder);

// A file or folder of that name inside `folder`, links followed.
bool holds_entry(const platform::FileSystem& fs, std::string_view folder, std::string_view name);

// A symbolic link, a junction or a mount point (not followed); false when it cannot be read.
//   "C:\\p\\.venv" linked to C:\\Users\\ana\\.virtualenvs\\shared => true
bool is_link(const platform::FileSystem& fs, std::string_view path);

// `base` joined with each name in order, kept when it is an existing folder (links followed).
//   existing_children(fs, "C:\\p", {"node_modules", ".venv"}) => {"C:\\p\\node_modules"}
std::vector<std::string> existing_children(const platform::FileSystem& fs, std::string_view base,
                                           const std::vector<std::string_view>& names);

// The last component of a path as item text; "" when it has none.
std::string display_name(std::string_view path);

// How a folder found in a project is named under it: "dist", "app\dist", ".nx/cache"; the whole
// path when it does not lie below the project.
std::string name_below(std::string_view folder, std::string_view project);

}  // namespace kelpa
