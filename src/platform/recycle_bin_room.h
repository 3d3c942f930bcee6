// Whether a drive's Recycle Bin takes an item: not one already inside a bin, and only what the
// settings Windows keeps for that drive let it hold.
// Windows deletes for good, without asking, what its bin cannot take: an item larger than the
// bin, or anything on a drive whose bin is turned off. Such an item is never handed to it.
//   recycle_bin_refusal({.recycling_off = true}, 1)                => "the Recycle Bin is turned off ..."
//   recycle_bin_refusal({.max_capacity_mb = 1}, 2 << 20)           => "it is larger than ..."
//   recycle_bin_refusal({.volume_bytes = 100 << 20}, 1 << 20)      => nullopt
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelpa::platform {

struct RecycleBinSettings {
  bool recycling_off = false;               // NukeOnDelete of the drive, or the NoRecycleFiles policy
  std::optional<uint64_t> max_capacity_mb;  // MaxCapacity of the drive, when set
  uint64_t volume_bytes = 0;                // the drive's size, for the default capacity
};

// Why an item inside a bin is not moved there again: it would leave its record behind, and its
// bytes would be counted twice.
inline constexpr std::string_view kInRecycleBinAlready = "it is in the Recycle Bin already";

// Whether a Windows path, judged where it really lies, names a drive's Recycle Bin folder or
// something inside it: a name "$Recycle.Bin" in any letter case, at any depth, since a drive
// mounted in a folder keeps its bin there.
//   lies_in_recycle_bin("C:\\$RECYCLE.BIN\\S-1-5-21\\$RX.txt") => true
//   lies_in_recycle_bin("C:\\$Recycle.Bin")                    => true
//   lies_in_recycle_bin("C:\\Users\\me\\Recycle.Bin")          => false
bool lies_in_recycle_bin(std::string_view real_path);

// nullopt when the bin takes an item of `item_bytes`; otherwise why it would not.
std::optional<std::string> recycle_bin_refusal(const RecycleBinSettings& settings, uint64_t item_bytes);

}  // namespace kelpa::platform
