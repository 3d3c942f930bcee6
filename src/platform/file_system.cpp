#include "platform/file_system.h"

#include "base/win_path.h"
#include "platform/seekable_file.h"

namespace kelpa::platform {
namespace {

IoError too_large(size_t max_bytes) {
  return io_failure("the file is larger than " + std::to_string(max_bytes) + " bytes");
}

class FolderByPath final : public OpenFolder {
 public:
  FolderByPath(const FileSystem& fs, std::string_view path) : fs_(fs), path_(path) {}
  Expected<std::string, IoError> read_file(std::string_view name, size_t max_bytes) const override {
    if (!is_one_name(name)) return io_failure("not one name of the folder");
    return fs_.read_file(win_path::join(path_, name), max_bytes);
  }

 private:
  const FileSystem& fs_;
  std::string_view path_;
};

}  // namespace

bool is_one_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

Expected<std::string, IoError> read_whole(ReadableFile& file, size_t max_bytes) {
  std::optional<uint64_t> opened_length;
  if (auto* seekable = dynamic_cast<SeekableFile*>(&file)) {
    auto length = seekable->length();
    if (length && *length > max_bytes) return too_large(max_bytes);
    if (length) opened_length = *length;
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    // One byte past the bound is enough to tell a file that grew since its length was taken.
    size_t room = max_bytes - content.size();
    size_t asked = room < sizeof buffer ? room + 1 : sizeof buffer;
    auto got = file.read(buffer, asked);
    if (!got) return got.error();
    if (*got == 0) return content;
    if (*got > room) return too_large(max_bytes);
    content.append(buffer, *got);
    // A read that came back short at the length the open saw met the end: asking again only to be
    // told so would cost a call for every small file read, thousands in a scan.
    if (*got < asked && opened_length && content.size() == *opened_length) return content;
  }
}

Expected<std::string, IoError> FileSystem::read_file(std::string_view path, size_t max_bytes) const {
  auto opened = open_read(path);
  if (!opened) return opened.error();
  return read_whole(**opened, max_bytes);
}

std::optional<IoError> FileSystem::list_dir_open(std::string_view path,
                                                 const std::function<void(const DirEntry&)>& visit,
                                                 const std::function<void(const OpenFolder&)>& listed) const {
  auto failure = list_dir(path, visit);
  if (!failure) listed(FolderByPath(*this, path));
  return failure;
}

}  // namespace kelpa::platform
