/*
 * Reads a cargo configuration file through the file system, parses it with toml++ and extracts the
 * build table's target-dir string. resolve_target_dir then turns that value into one path by
 * folding its components onto the configuration folder, working on text alone without touching the
 * disk.
 */
#include "scanners/projects/cargo_target_dir.h"

#include <toml++/toml.h>

#include "base/win_path.h"

namespace kelpa {
namespace {

// A few lines of settings; a file this long is no configuration cargo's users write by hand.
constexpr size_t kMaxConfigBytes = 1u << 20;

}  // namespace

std::optional<std::string> cargo_target_dir(const platform::FileSystem& fs, std::string_view config_file) {
  auto content = fs.read_file(config_file, kMaxConfigBytes);
  if (!content) return std::nullopt;
  toml::parse_result config = toml::parse(*content);
  if (!config) return std::nullopt;
  auto value = config.table()["build"]["target-dir"].value<std::string>();
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::string resolve_target_dir(std::string_view config_folder, std::string_view value) {
  if (win_path::parse_prefix(value) || win_path::has_root(value)) return std::string(value);
  std::string path(config_folder);
  for (const auto& component : win_path::components(value)) {
    if (component.kind == win_path::ComponentKind::ParentDir) {
      // A ".." whose parent is absent or empty is dropped, so the path never becomes empty.
      if (auto up = win_path::parent(path); up && !up->empty()) path = std::string(*up);
    } else if (component.kind == win_path::ComponentKind::Normal) {
      path = win_path::join(path, component.text);
    }
  }
  return path;
}

}  // namespace kelpa
