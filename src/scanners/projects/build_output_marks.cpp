#include "scanners/projects/build_output_marks.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/win_path.h"
#include "scanners/projects/projects.h"

namespace kelpa {
namespace {

constexpr std::string_view kCacheTagSignature = "Signature: 8a477f597d28d172789f06886806bc55";

using EntryTest = bool (*)(const platform::DirEntry&);

// What a folder holds when a tool made it: any one of `markers`; or else, when `product` is set,
// nothing but entries it accepts, among them one that `telling` accepts.
struct ToolMarks {
  std::string_view name;  // as the build output names give it
  std::vector<std::string_view> markers;
  EntryTest product = nullptr;
  EntryTest telling = nullptr;
};

bool is_file(const platform::DirEntry& entry) { return !entry.is_directory() && !entry.is_name_surrogate(); }
bool is_folder(const platform::DirEntry& entry) { return entry.is_directory() && !entry.is_name_surrogate(); }

bool compiled_python(const platform::DirEntry& entry) { return is_file(entry) && entry.name.ends_with(".pyc"); }

// A wheel or a source archive, or a folder setuptools names for the platform it built on
// ("lib.win-amd64-cpython-312", "temp.*", "bdist.*").
bool python_package_or_platform_build(const platform::DirEntry& entry) {
  std::string_view name = entry.name;
  if (is_file(entry)) return name.ends_with(".whl") || name.ends_with(".tar.gz");
  return is_folder(entry) && (name.starts_with("lib.") || name.starts_with("temp.") || name.starts_with("bdist."));
}

// What a Python build leaves in "build" or "dist": the above, a plain "lib" and the scripts folder.
bool python_build_product(const platform::DirEntry& entry) {
  std::string_view name = entry.name;
  return python_package_or_platform_build(entry) ||
         (is_folder(entry) && (name == "lib" || name.starts_with("scripts-")));
}

// Angular keeps one folder per CLI version: "17.3.8".
bool angular_version_folder(const platform::DirEntry& entry) {
  return is_folder(entry) && !entry.name.empty() &&
         std::all_of(entry.name.begin(), entry.name.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// Create React App's manifest, electron-builder's record of its settings, Vite's manifest folder.
const std::vector<std::string_view> kBundlerMarkers = {"asset-manifest.json", "builder-effective-config.yaml", ".vite"};

const std::array<ToolMarks, 10> kToolMarks = {{
    {"__pycache__", {}, compiled_python, compiled_python},
    {".next", {"BUILD_ID", "build-manifest.json"}},
    {".nuxt", {"nuxt.d.ts", "routes.json"}},
    {"build", kBundlerMarkers, python_build_product, python_package_or_platform_build},
    {"dist", kBundlerMarkers, python_build_product, python_package_or_platform_build},
    {".turbo", {"cookies", "daemon", "runs"}},
    {".parcel-cache", {"data.mdb", "lock.mdb"}},
    {".svelte-kit", {"ambient.d.ts", "generated"}},
    {".nx/cache", {"terminalOutputs", "run.json"}},
    {".angular/cache", {}, angular_version_folder, angular_version_folder},
}};

// The folder's path ends with the names of `relative`, compared as paths are.
bool named(std::string_view folder, std::string_view relative) {
  auto path = win_path::components(folder);
  auto tail = win_path::components(relative);
  if (tail.size() >= path.size()) return false;
  std::string rest;
  for (size_t i = path.size() - tail.size(); i < path.size(); ++i) rest = win_path::join(rest, path[i].text);
  return win_path::paths_equal(rest, relative);
}

bool holds_only_products(const platform::FileSystem& fs, std::string_view folder, const ToolMarks& tool) {
  bool told = false, all = true;
  auto failure = fs.list_dir(folder, [&](const platform::DirEntry& entry) {
    told = told || tool.telling(entry);
    all = all && tool.product(entry);
  });
  return !failure && told && all;
}

}  // namespace

bool file_says(const platform::FileSystem& fs, std::string_view file, std::string_view lead, std::string_view word) {
  auto text = fs.read_file(file, kMaxMarkBytes);
  return text && text->starts_with(lead) && text->find(word) != std::string::npos;
}

bool has_cache_tag(const platform::FileSystem& fs, std::string_view folder) {
  return file_says(fs, win_path::join(folder, "CACHEDIR.TAG"), kCacheTagSignature, "");
}

bool has_cargo_marks(const platform::FileSystem& fs, std::string_view folder) {
  return file_says(fs, win_path::join(folder, "CACHEDIR.TAG"), kCacheTagSignature, "cargo") ||
         file_says(fs, win_path::join(folder, ".rustc_info.json"), "{", "\"rustc_fingerprint\"") ||
         holds_entry(fs, folder, "debug/.fingerprint") || holds_entry(fs, folder, "release/.fingerprint");
}

bool plainly_generated(const platform::FileSystem& fs, std::string_view folder) {
  if (named(folder, "target")) return has_cargo_marks(fs, folder);
  if (has_cache_tag(fs, folder)) return true;
  for (const ToolMarks& tool : kToolMarks) {
    if (!named(folder, tool.name)) continue;
    for (std::string_view marker : tool.markers) {
      if (holds_entry(fs, folder, marker)) return true;
    }
    return tool.product && holds_only_products(fs, folder, tool);
  }
  return false;
}

}  // namespace kelpa
