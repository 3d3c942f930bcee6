#include "scanners/projects/cargo_target_dir.h"

#include "base/tool_output.h"
#include "base/win_path.h"
#include "platform/utf8.h"

namespace kelpa {
namespace {

// A few lines of settings; a file this long is no configuration cargo's users write by hand.
constexpr size_t kMaxConfigBytes = 1u << 20;

std::string_view without_quotes(std::string_view text) {
  constexpr std::string_view kQuotes = "'\"";
  size_t start = text.find_first_not_of(kQuotes);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(kQuotes) - start + 1);
}

}  // namespace

std::optional<std::string> cargo_target_dir(const platform::FileSystem& fs, std::string_view config_file) {
  auto content = fs.read_file(config_file, kMaxConfigBytes);
  if (!content || !platform::is_valid_utf8(*content)) return std::nullopt;
  bool in_build_table = false;
  for (std::string_view line : output_lines(*content)) {
    line = trim_space(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    if (line.starts_with('[')) {
      in_build_table = line == "[build]";
      continue;
    }
    if (!in_build_table || !line.starts_with("target-dir")) continue;
    std::string_view after = line.substr(std::string_view("target-dir").size());
    after.remove_prefix(std::min(after.size(), after.find_first_not_of(kSpace)));
    if (!after.starts_with('=')) return std::nullopt;
    std::string_view value = without_quotes(trim_space(after.substr(1)));
    if (!value.empty()) return std::string(value);
  }
  return std::nullopt;
}

std::string resolve_target_dir(std::string_view config_folder, std::string_view value) {
  if (win_path::parse_prefix(value) || win_path::has_root(value)) return std::string(value);
  std::string path(config_folder);
  for (const auto& component : win_path::components(value)) {
    if (component.kind == win_path::ComponentKind::ParentDir) {
      if (auto up = win_path::parent(path); up && !up->empty()) path = std::string(*up);
    } else if (component.kind == win_path::ComponentKind::Normal) {
      path = win_path::join(path, component.text);
    }
  }
  return path;
}

}  // namespace kelpa
