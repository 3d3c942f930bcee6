#include "platform/file_system.h"

#include "platform/seekable_file.h"

namespace kelpa::platform {
namespace {

IoError too_large(size_t max_bytes) {
  return io_failure("the file is larger than " + std::to_string(max_bytes) + " bytes");
}

}  // namespace

Expected<std::string, IoError> read_whole(ReadableFile& file, size_t max_bytes) {
  if (auto* seekable = dynamic_cast<SeekableFile*>(&file)) {
    auto length = seekable->length();
    if (length && *length > max_bytes) return too_large(max_bytes);
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    // One byte past the bound is enough to tell a file that grew since its length was taken.
    size_t room = max_bytes - content.size();
    auto got = file.read(buffer, room < sizeof buffer ? room + 1 : sizeof buffer);
    if (!got) return got.error();
    if (*got == 0) return content;
    if (*got > room) return too_large(max_bytes);
    content.append(buffer, *got);
  }
}

Expected<std::string, IoError> FileSystem::read_file(std::string_view path, size_t max_bytes) const {
  auto opened = open_read(path);
  if (!opened) return opened.error();
  return read_whole(**opened, max_bytes);
}

}  // namespace kelpa::platform
