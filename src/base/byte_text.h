// Byte counts as Kelpa shows them, in the one convention of the window's sizes (its formatBytes):
// on Windows a kilobyte is 1024 bytes, elsewhere 1000; one decimal at most, none when it is 0.
//   byte_text(2'345'678'901) => "2.2 GB" on Windows, "2.3 GB" elsewhere
//   byte_text(1536)          => "1.5 KB" on Windows
//   byte_text(0)             => "0 B"
#pragma once

#include <cstdint>
#include <string>

namespace kelpa {

#ifdef _WIN32
inline constexpr uint64_t kByteUnitBase = 1024;
#else
inline constexpr uint64_t kByteUnitBase = 1000;
#endif

std::string byte_text(uint64_t bytes, uint64_t base = kByteUnitBase);

}  // namespace kelpa
