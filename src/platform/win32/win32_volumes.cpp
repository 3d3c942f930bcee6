/*
 * Answers free-space and volume-label queries for a root path with the Win32 volume calls, turning
 * each failed call into an error built from GetLastError.
 */
#include <windows.h>

#include "platform/win32/wide.h"
#include "platform/win32/win32_removal.h"
#include "platform/win32/win32_services.h"

namespace kelpa::platform {

Expected<DiskSpace, IoError> Win32Volumes::disk_space(std::string_view root) const {
  ULARGE_INTEGER available, total, total_free;
  if (!GetDiskFreeSpaceExW(widen(root).c_str(), &available, &total, &total_free)) {
    return io_error_from_code(GetLastError());
  }
  return DiskSpace{available.QuadPart, total.QuadPart, total_free.QuadPart};
}

Expected<std::string, IoError> Win32Volumes::volume_label(std::string_view root) const {
  // The buffer is zeroed so an empty label converts to an empty string.
  wchar_t label[MAX_PATH + 1] = {};
  if (!GetVolumeInformationW(widen(root).c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0)) {
    return io_error_from_code(GetLastError());
  }
  return narrow(label);
}

}  // namespace kelpa::platform
