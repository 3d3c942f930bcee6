// Whether a drive's Recycle Bin takes an item, from the settings Windows keeps for that drive.
// Windows deletes for good, without asking, what its bin cannot take: an item larger than the
// bin, or anything on a drive whose bin is turned off. Such an item is never handed to it.
//   recycle_bin_refusal({.recycling_off = true}, 1)                => "the Recycle Bin is turned off ..."
//   recycle_bin_refusal({.max_capacity_mb = 1}, 2 << 20)           => "it is larger than ..."
//   recycle_bin_refusal({.volume_bytes = 100 << 20}, 1 << 20)      => nullopt
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelpa::platform {

struct RecycleBinSettings {
  bool recycling_off = false;               // NukeOnDelete of the drive, or the NoRecycleFiles policy
  std::optional<uint64_t> max_capacity_mb;  // MaxCapacity of the drive, when set
  uint64_t volume_bytes = 0;                // the drive's size, for the default capacity
};

// nullopt when the bin takes an item of `item_bytes`; otherwise why it would not.
std::optional<std::string> recycle_bin_refusal(const RecycleBinSettings& settings, uint64_t item_bytes);

}  // namespace kelpa::platform
