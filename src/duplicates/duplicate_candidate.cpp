#include "duplicates/duplicate_candidate.h"

#include <algorithm>

namespace kelpa {

std::optional<DuplicateCandidate> duplicate_candidate(const platform::FileSystem& fs, std::string path,
                                                      uint64_t minimum_length, std::string_view label,
                                                      std::string display, std::optional<Sha256Hex> digest) {
  auto meta = fs.metadata(path, false);
  if (!meta || meta->is_directory() || meta->is_name_surrogate()) return std::nullopt;
  if (meta->length < minimum_length) return std::nullopt;
  auto allocated = fs.compressed_size(path);
  uint64_t on_disk = allocated ? std::min(*allocated, meta->length) : meta->length;
  return DuplicateCandidate{std::move(path),    std::move(display), std::move(digest),
                            std::string(label), meta->length,       on_disk};
}

}  // namespace kelpa
