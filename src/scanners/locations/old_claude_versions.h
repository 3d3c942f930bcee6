// Earlier builds of the Claude Code command-line tool that a newer build replaced. The newest build
// of each folder and the build the launcher link points at always stay.
//   parse_version_parts("+12")       => 12
//   parse_version_parts("-1")        => failure
//   parse_version_entry of "2.0.1.exe" => {2, 0, 1}
//   resolved_link_target("C:\\h\\.local\\bin\\claude.exe", "..\\share\\claude\\versions\\2.0.5")
//     => "C:\\h\\.local\\share\\claude\\versions\\2.0.5"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/progress.h"
#include "scan/records.h"

namespace kelpa {

struct VersionRecord {
  std::vector<uint32_t> parts;  // at least two
  std::string path;
};

std::optional<uint32_t> parse_version_parts(std::string_view piece);
std::optional<VersionRecord> parse_version_entry(std::string_view folder, std::string_view name);
std::vector<VersionRecord> version_dir_records(const platform::FileSystem& fs, std::string_view folder);

// The launcher's target as an absolute path with "." and ".." folded: a relative target is taken
// from the link's own folder, and the NT prefix "\??\" of a junction is dropped.
std::string resolved_link_target(std::string_view link, std::string_view target);
// The resolved target of home\.local\bin\claude.exe; none when that is no link or cannot be read.
std::optional<std::string> claude_link_target(const platform::FileSystem& fs, std::string_view home);

// All but the newest version of the folder, oldest first, less any that holds `excluded`
// (compared without regard to case).
std::vector<std::string> old_versions(const platform::FileSystem& fs, std::string_view folder,
                                      const std::optional<std::string>& excluded);
std::vector<SubItem> claude_version_candidates(const platform::Platform& platform,
                                               const std::vector<std::string>& folders,
                                               const std::optional<std::string>& excluded, ProgressContext& context,
                                               bool skip_node_modules);
std::optional<ScanItem> scan_old_claude_versions(const platform::Platform& platform, std::string_view home,
                                                 ProgressContext& context, bool skip_node_modules);

}  // namespace kelpa
