#include <windows.h>

#include "platform/win32/wide.h"
#include "platform/win32/win32_services.h"

namespace kelpa::platform {

std::optional<DiskSpace> Win32Volumes::disk_space(std::string_view root) const {
  ULARGE_INTEGER available, total, total_free;
  if (!GetDiskFreeSpaceExW(widen(root).c_str(), &available, &total, &total_free)) return std::nullopt;
  return DiskSpace{available.QuadPart, total.QuadPart, total_free.QuadPart};
}

std::optional<std::string> Win32Volumes::volume_label(std::string_view root) const {
  wchar_t label[MAX_PATH + 1] = {};
  if (!GetVolumeInformationW(widen(root).c_str(), label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0)) {
    return std::nullopt;
  }
  return narrow(label);
}

}  // namespace kelpa::platform
