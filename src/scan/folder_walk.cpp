#include "scan/folder_walk.h"

#include <algorithm>
#include <string>
#include <vector>

#include "clean/safety.h"
#include "scan/win_path.h"

namespace kelpa {
namespace {

struct Folder {
  std::string path;
  uint32_t depth;
};

}  // namespace

uint64_t file_size_on_disk(const platform::FileSystem& fs, std::string_view path, uint64_t length,
                           const std::optional<uint64_t>& allocated) {
  if (allocated) return std::min(*allocated, length);
  return size_on_disk(fs, path, length);
}

SizeAndFiles walk_folder(const platform::Platform& platform, std::string_view folder, uint32_t depth,
                         const WalkSettings& settings) {
  SizeAndFiles total;
  std::vector<Folder> stack;
  stack.push_back({std::string(folder), depth});
  std::string entry_path;
  while (!stack.empty()) {
    Folder current = std::move(stack.back());
    stack.pop_back();
    if (current.depth > kMaxWalkDepth) continue;
    if (settings.context && settings.context->cancelled()) continue;
    entry_path = win_path::join(current.path, "");
    const size_t base = entry_path.size();
    platform.fs.list_dir(current.path, [&](const platform::DirEntry& entry) {
      if (entry.is_name_surrogate()) return;
      entry_path.resize(base);
      entry_path += entry.name;
      if (entry.is_directory()) {
        if (settings.skip_node_modules && is_skip_name(entry.name)) return;
        if (current.depth < kMaxWalkDepth) stack.push_back({entry_path, current.depth + 1});
        return;
      }
      uint64_t size = file_size_on_disk(platform.fs, entry_path, entry.length, entry.allocated);
      if (settings.context) report_scan_progress(*settings.context, entry_path, size);
      total.bytes += size;
      ++total.files;
    });
  }
  return total;
}

}  // namespace kelpa
