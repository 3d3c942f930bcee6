#include "platform/recycle_bin_room.h"

#include <algorithm>

#include "base/win_path.h"
#include "platform/text_case.h"

namespace kelpa::platform {

// Without a setting of its own a bin holds a share of its drive; 5% is the least Windows gives.
constexpr uint64_t kDefaultSharePercent = 5;

bool lies_in_recycle_bin(std::string_view real_path) {
  auto components = win_path::components(real_path);
  return std::any_of(components.begin(), components.end(), [](const win_path::Component& c) {
    return c.kind == win_path::ComponentKind::Normal && unicode_lower(c.text) == "$recycle.bin";
  });
}

std::optional<std::string> recycle_bin_refusal(const RecycleBinSettings& settings, uint64_t item_bytes) {
  if (settings.recycling_off) return "the Recycle Bin is turned off for this drive";
  uint64_t capacity = settings.max_capacity_mb ? *settings.max_capacity_mb << 20
                                               : settings.volume_bytes / 100 * kDefaultSharePercent;
  if (item_bytes > capacity) return "it is larger than the Recycle Bin of this drive can hold";
  return std::nullopt;
}

}  // namespace kelpa::platform
