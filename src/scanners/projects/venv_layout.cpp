#include "scanners/projects/venv_layout.h"

#include <algorithm>
#include <array>

#include "base/tool_output.h"
#include "base/win_path.h"
#include "platform/text_case.h"
#include "scanners/projects/build_output_marks.h"

namespace kelpa {
namespace {

// Folders, or links to them (lib64 leads to lib).
constexpr std::array<std::string_view, 7> kEnvironmentFolders = {"Scripts", "Lib",   "Include", "bin",
                                                                 "lib64",   "share", "etc"};
// Files whose name alone tells (pip-selfcheck.json is older pip's, .lock is uv's).
constexpr std::array<std::string_view, 3> kEnvironmentFiles = {"pyvenv.cfg", "pip-selfcheck.json", ".lock"};

// Windows reads a name in any letter case, and a venv made elsewhere writes lib where Windows' writes Lib.
bool named_one_of(std::string_view name, const auto& names) {
  return std::any_of(names.begin(), names.end(),
                     [&](std::string_view known) { return same_name_in_any_case(name, known); });
}

// The .gitignore venv, virtualenv and uv write: comments and the one rule "*". One of the user's
// own rules says something else.
bool ignores_everything(const platform::FileSystem& fs, std::string_view file) {
  auto text = fs.read_file(file, kMaxMarkBytes);
  if (!text) return false;
  bool star = false;
  std::string_view rest = *text;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view line = trim_space(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty() || line.starts_with('#')) continue;
    if (line != "*") return false;
    star = true;
  }
  return star;
}

}  // namespace

bool is_venv_name(std::string_view name) { return name == ".venv" || name == "venv"; }

bool written_by_environment(const platform::FileSystem& fs, std::string_view venv, const platform::DirEntry& entry) {
  const std::string_view name = entry.name;
  if (entry.is_directory() || entry.is_name_surrogate()) return named_one_of(name, kEnvironmentFolders);
  if (named_one_of(name, kEnvironmentFiles)) return true;
  if (same_name_in_any_case(name, "CACHEDIR.TAG")) return has_cache_tag(fs, venv);
  if (same_name_in_any_case(name, ".gitignore")) return ignores_everything(fs, win_path::join(venv, name));
  return false;
}

}  // namespace kelpa
