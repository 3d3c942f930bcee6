// What a volume holds and is called: its free and total bytes and its label.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace kelpa::platform {

// GetDiskFreeSpaceExW's three answers for one volume.
struct DiskSpace {
  uint64_t available = 0;  // free bytes the calling user may use (quotas apply)
  uint64_t total = 0;
  uint64_t total_free = 0;
};

class Volumes {
 public:
  virtual ~Volumes() = default;
  virtual Expected<DiskSpace, IoError> disk_space(std::string_view root) const = 0;
  // GetVolumeInformationW's label ("" for an unlabelled volume).
  virtual Expected<std::string, IoError> volume_label(std::string_view root) const = 0;
};

Volumes& refusing_volumes();

}  // namespace kelpa::platform
