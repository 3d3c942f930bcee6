// One file the duplicate finder considers, and the rule that admits it: a regular file (a cloud
// placeholder counts, a link or folder does not) of at least the source's minimum length.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "duplicates/sha256_hex.h"
#include "platform/platform.h"

namespace kelpa {

struct DuplicateCandidate {
  std::string path;
  std::string display;  // the copy's row name
  // Known from the blob's own name, or set by the full stage for every file it reads.
  std::optional<Sha256Hex> digest;
  std::string label;  // "Ollama", "Hugging Face", "LM Studio", "Desktop", "Downloads" or "Documents"
  uint64_t length = 0;
  uint64_t allocated = 0;  // bytes on disk, never more than length
};

inline constexpr uint64_t kModelStoreMinimum = 104'857'600;
inline constexpr uint64_t kUserFolderMinimum = 10'485'760;

std::optional<DuplicateCandidate> duplicate_candidate(const platform::FileSystem& fs, std::string path,
                                                      uint64_t minimum_length, std::string_view label,
                                                      std::string display, std::optional<Sha256Hex> digest);
// The same rule over what a folder listing already told of the file (its own metadata, links not
// followed), which spares a metadata read per file.
std::optional<DuplicateCandidate> duplicate_candidate(const platform::FileSystem& fs, std::string path,
                                                      const platform::FileMeta& meta, uint64_t minimum_length,
                                                      std::string_view label, std::string display,
                                                      std::optional<Sha256Hex> digest);

}  // namespace kelpa
