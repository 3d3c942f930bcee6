#include "scanners/locations/maven_local_artifacts.h"

#include <utility>

#include "base/win_path.h"
#include "scan/folder_walk.h"

namespace kelpa {
namespace {

constexpr std::string_view kRemoteRecord = "_remote.repositories";
constexpr size_t kRemoteRecordBytes = 64 * 1024;

bool ends_with_either(std::string_view name, std::string_view a, std::string_view b) {
  return name.ends_with(a) || name.ends_with(b);
}

}  // namespace

bool names_no_remote(std::string_view text) {
  bool any = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    size_t arrow = line.rfind('>');
    if (line.starts_with('#') || arrow == std::string_view::npos || !line.ends_with('=')) continue;
    any = true;
    if (arrow + 2 == line.size()) return true;
  }
  return !any;
}

std::vector<std::string> maven_artifacts_from_no_remote(const platform::FileSystem& fs, std::string_view folder,
                                                        ProgressContext& context) {
  std::vector<std::string> found;
  std::vector<std::pair<std::string, uint32_t>> pending = {{std::string(folder), 0}};
  while (!pending.empty() && !context.cancelled()) {
    auto [path, depth] = std::move(pending.back());
    pending.pop_back();
    bool artifact = false;
    bool recorded = false;
    fs.list_dir(path, [&](const platform::DirEntry& entry) {
      if (entry.is_name_surrogate()) return;
      if (entry.is_directory()) {
        if (depth < kMaxWalkDepth) pending.emplace_back(win_path::join(path, entry.name), depth + 1);
        return;
      }
      artifact = artifact || ends_with_either(entry.name, ".pom", ".jar");
      recorded = recorded || entry.name == kRemoteRecord;
    });
    if (!artifact) continue;
    if (recorded) {
      // A record that cannot be read says nothing of a remote, so the folder counts as none.
      auto text = fs.read_file(win_path::join(path, kRemoteRecord), kRemoteRecordBytes);
      if (text && !names_no_remote(*text)) continue;
    }
    found.push_back(path);
  }
  return found;
}

}  // namespace kelpa
