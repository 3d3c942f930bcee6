/*
 * Builds test files on Windows. allocated_file creates a file of an exact length by writing every
 * byte as zeros in 1 MiB pieces, then writes each mark over them at its offset. set_file_times
 * sets a file's last access and write times. Both open the path through File, which throws when
 * the path cannot be opened and closes the handle when it leaves scope. write_at moves to an
 * absolute offset before each write, so every piece and mark lands where it is given.
 */
#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "support/big_files.h"

namespace kelpa::testing {
namespace {

class File {
 public:
  // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder as well as a file, so set_file_times
  // can date folders too.
  File(const std::filesystem::path& path, DWORD access, DWORD disposition)
      : h_(CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr)) {
    if (h_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path.string());
  }
  ~File() { CloseHandle(h_); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

void write_at(HANDLE h, uint64_t offset, const char* data, size_t size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  DWORD written = 0;
  if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN) ||
      !WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr) || written != size) {
    throw std::runtime_error("cannot write");
  }
}

FILETIME file_time(uint64_t seconds) {
  // Multiplying by ten million turns seconds into 100 ns ticks, and adding the offset moves the
  // origin from 1970 to the FILETIME origin of 1601. The 64-bit result is then split into its low
  // and high 32-bit halves.
  uint64_t ticks = seconds * 10'000'000ULL + 116444736000000000ULL;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

// Zeros are written out: an extended file is sparse on the host under Wine, so only written bytes
// count as allocated there.
void allocated_file(const std::filesystem::path& path, uint64_t length, const Marks& marks) {
  std::filesystem::create_directories(path.parent_path());
  File file(path, GENERIC_WRITE, CREATE_ALWAYS);
  std::vector<char> zeros(1 << 20, 0);
  for (uint64_t done = 0; done < length;) {
    // The last piece is the remainder. For example, a length of 3 MiB + 5 gives three full pieces
    // and then one of 5 bytes.
    size_t piece = static_cast<size_t>(std::min<uint64_t>(zeros.size(), length - done));
    write_at(file.get(), done, zeros.data(), piece);
    done += piece;
  }
  // Marks are written after the zeros so they overwrite them. A mark that reaches past `length`
  // makes the file longer.
  for (const auto& [offset, bytes] : marks) write_at(file.get(), offset, bytes.data(), bytes.size());
}

void set_file_times(const std::filesystem::path& path, uint64_t atime, uint64_t mtime) {
  File file(path, FILE_WRITE_ATTRIBUTES, OPEN_EXISTING);
  FILETIME a = file_time(atime);
  FILETIME m = file_time(mtime);
  if (!SetFileTime(file.get(), nullptr, &a, &m)) throw std::runtime_error("cannot date " + path.string());
}

}  // namespace kelpa::testing
#endif
