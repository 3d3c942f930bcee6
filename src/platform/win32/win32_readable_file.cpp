#include <windows.h>

#include "platform/seekable_file.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_removal.h"

namespace kelpa::platform {
namespace {

class Win32ReadableFile final : public ReadableFile, public SeekableFile {
 public:
  explicit Win32ReadableFile(HANDLE h) : h_(h) {}
  ~Win32ReadableFile() override { CloseHandle(h_); }
  Win32ReadableFile(const Win32ReadableFile&) = delete;
  Win32ReadableFile& operator=(const Win32ReadableFile&) = delete;

  Expected<size_t, IoError> read(char* buffer, size_t size) override {
    DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!ReadFile(h_, buffer, want, &got, nullptr)) return io_error_from_code(GetLastError());
    return static_cast<size_t>(got);
  }

  Expected<uint64_t, IoError> length() const override {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h_, &size)) return io_error_from_code(GetLastError());
    return static_cast<uint64_t>(size.QuadPart);
  }

  Expected<size_t, IoError> read_at(uint64_t offset, char* buffer, size_t size) override {
    DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(h_, buffer, want, &got, &at)) {
      DWORD error = GetLastError();
      // A synchronous read that starts at or past the end fails with this instead of reading nothing.
      if (error == ERROR_HANDLE_EOF) return size_t{0};
      return io_error_from_code(error);
    }
    return static_cast<size_t>(got);
  }

 private:
  HANDLE h_;
};

}  // namespace

Expected<std::unique_ptr<ReadableFile>, IoError> open_file_for_reading(const std::wstring& path) {
  // Shared with writers and deleters, as any reader that must not stand in the user's way.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return io_error_from_code(GetLastError());
  // A disk device or volume also reports FILE_TYPE_DISK; only a file has a standard size to tell.
  FILE_STANDARD_INFO standard{};
  if (GetFileType(h) != FILE_TYPE_DISK ||
      !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard) || standard.Directory) {
    CloseHandle(h);
    return io_failure("not a regular file");
  }
  return std::unique_ptr<ReadableFile>(std::make_unique<Win32ReadableFile>(h));
}

Expected<std::unique_ptr<ReadableFile>, IoError> Win32FileSystem::open_read(std::string_view path) const {
  return open_file_for_reading(long_path(path));
}

}  // namespace kelpa::platform
