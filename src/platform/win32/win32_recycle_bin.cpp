#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <vector>

#include "platform/win32/wide.h"
#include "platform/win32/win32_removal.h"

namespace kelpa::platform {
namespace {

std::string hex_code(unsigned long code) {
  char text[32];
  std::snprintf(text, sizeof text, "error 0x%lX", code);
  return text;
}

// The shell deletes for good, without asking, what it cannot recycle: only fixed drives keep a
// Recycle Bin, so anything else is refused before the shell is asked.
bool has_recycle_bin(const std::wstring& full_path) {
  wchar_t volume[MAX_PATH + 1];
  if (!GetVolumePathNameW(full_path.c_str(), volume, MAX_PATH + 1)) return false;
  return GetDriveTypeW(volume) == DRIVE_FIXED;
}

}  // namespace

std::optional<IoError> Win32RecycleBin::move_to(std::string_view path) {
  std::wstring wide = widen(path);
  DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return io_error_from_code(GetLastError());
  std::vector<wchar_t> full(needed + 2, L'\0');
  DWORD written = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) return io_error_from_code(GetLastError());
  std::wstring full_path(full.data(), written);
  if (GetFileAttributesW(full_path.c_str()) == INVALID_FILE_ATTRIBUTES) return io_error_from_code(GetLastError());
  if (!has_recycle_bin(full_path)) return io_failure("this drive has no Recycle Bin");

  // pFrom is a list ending in an empty name, hence the second terminator already in `full`.
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = full.data();
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  int result = SHFileOperationW(&op);
  if (result != 0) return io_failure(hex_code(static_cast<unsigned long>(result)));
  if (op.fAnyOperationsAborted) return io_failure("the move was cancelled");
  return std::nullopt;
}

// Only S_OK counts: any other answer, S_FALSE included, leaves the counts unknown.
Expected<RecycleBinInfo, IoError> Win32RecycleBin::query() {
  SHQUERYRBINFO info{};
  info.cbSize = sizeof info;
  HRESULT hr = SHQueryRecycleBinW(nullptr, &info);
  if (hr != S_OK) return hresult_error(static_cast<uint32_t>(hr));
  RecycleBinInfo out;
  out.size = info.i64Size > 0 ? static_cast<uint64_t>(info.i64Size) : 0;
  out.items = info.i64NumItems > 0 ? static_cast<uint64_t>(info.i64NumItems) : 0;
  return out;
}

std::optional<IoError> Win32RecycleBin::empty() {
  HRESULT hr = SHEmptyRecycleBinW(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND);
  if (hr == S_OK) return std::nullopt;
  return hresult_error(static_cast<uint32_t>(hr));
}

}  // namespace kelpa::platform
