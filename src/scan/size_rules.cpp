/*
 * Applies the in-use rule and the on-disk size rules shared by the walkers and the cleaner.
 */
#include "scan/size_rules.h"

#include <algorithm>

namespace kelpa {
namespace {

inline constexpr uint64_t kInUseSeconds = 7200;

}  // namespace

bool is_not_in_use(const platform::Platform& platform, std::string_view path) {
  // A path lacking either marker is never in use, and the disk is not read for it.
  if (path.find(".gemini") == std::string_view::npos || path.find("antigravity-ide") == std::string_view::npos) {
    return true;
  }
  auto meta = platform.fs.metadata(path, true);
  if (!meta) return true;
  uint64_t now = platform.clock.wall_seconds();
  // A modification time in the future counts as not in use; it also keeps the unsigned subtraction
  // below from wrapping.
  if (meta->mtime > now) return true;
  // Example: a file written 3600 seconds ago gives 3600 < 7200, so it is in use.
  return now - meta->mtime >= kInUseSeconds;
}

uint64_t size_on_disk(const platform::FileSystem& fs, std::string_view path, uint64_t length) {
  auto allocated = fs.compressed_size(path);
  if (!allocated) return length;
  return std::min(*allocated, length);
}

uint64_t file_size_on_disk(const platform::FileSystem& fs, std::string_view path, uint64_t length,
                           const std::optional<uint64_t>& allocated) {
  if (allocated) return std::min(*allocated, length);
  return size_on_disk(fs, path, length);
}

}  // namespace kelpa
