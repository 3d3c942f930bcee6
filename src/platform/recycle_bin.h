// The Recycle Bin of every drive: moving into it, its size, emptying it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/io_error.h"

namespace kelpa::platform {

// SHQueryRecycleBinW's answer for all drives.
struct RecycleBinInfo {
  uint64_t size = 0;
  uint64_t items = 0;
};

class RecycleBin {
 public:
  virtual ~RecycleBin() = default;
  // Moves one file or folder to the Recycle Bin of its volume. Never deletes instead: a volume
  // without a Recycle Bin, or one whose bin cannot take `bytes` (what the item holds, as its caller
  // measured it), is a failure.
  [[nodiscard]] virtual std::optional<IoError> move_to(std::string_view path, uint64_t bytes) = 0;
  // A failure carries the HRESULT.
  virtual Expected<RecycleBinInfo, IoError> query() = 0;
  // Empties the Recycle Bin of every drive without confirmation, progress or sound. A failure
  // carries the HRESULT (E_UNEXPECTED when there was nothing to empty).
  [[nodiscard]] virtual std::optional<IoError> empty() = 0;
};

RecycleBin& refusing_recycle_bin();

}  // namespace kelpa::platform
