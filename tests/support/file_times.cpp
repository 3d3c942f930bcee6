/*
 * Sets a file's or folder's access and write times to one whole second without following a link:
 * SetFileTime on a verbatim path on Windows, utimensat on POSIX. It can also wait out twice the
 * clean's stamp lag.
 */
#include "support/file_times.h"

#include <chrono>
#include <thread>

#include "platform/file_remover.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#endif

namespace kelpa::testing {

bool set_written_at(const std::filesystem::path& p, uint64_t seconds) {
#ifdef _WIN32
  // The verbatim form keeps a name's trailing dots and spaces and passes 260 characters.
  const std::wstring name = L"\\\\?\\" + std::filesystem::absolute(p).make_preferred().wstring();
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, and backup semantics
  // lets a folder open.
  HANDLE h = CreateFileW(name.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // For example, seconds = 1 gives (1 + 11,644,473,600) × 10,000,000 ticks.
  const uint64_t ticks = (seconds + 11'644'473'600ull) * 10'000'000ull;  // 100 ns since 1601
  FILETIME at{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  const bool set = SetFileTime(h, nullptr, &at, &at);
  CloseHandle(h);
  return set;
#else
  // The first entry is the access time and the second the write time, both with zero nanoseconds.
  struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  return ::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
#endif
}

// Sleeping for twice the lag gives a margin beyond the lag itself.
void let_stamps_settle() { std::this_thread::sleep_for(std::chrono::nanoseconds(2 * platform::kStampLagNs)); }

}  // namespace kelpa::testing
