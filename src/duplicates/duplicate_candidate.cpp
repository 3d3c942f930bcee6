/*
 * Builds a DuplicateCandidate either from a path, by reading its metadata, or from metadata a
 * folder listing already gave; both routes end in one admission rule and one on-disk size.
 */
#include "duplicates/duplicate_candidate.h"

#include <algorithm>

namespace kelpa {

std::optional<DuplicateCandidate> duplicate_candidate(const platform::FileSystem& fs, std::string path,
                                                      uint64_t minimum_length, std::string_view label,
                                                      std::string display, std::optional<Sha256Hex> digest) {
  auto meta = fs.metadata(path, false);
  if (!meta) return std::nullopt;
  return duplicate_candidate(fs, std::move(path), *meta, minimum_length, label, std::move(display), std::move(digest));
}

std::optional<DuplicateCandidate> duplicate_candidate(const platform::FileSystem& fs, std::string path,
                                                      const platform::FileMeta& meta, uint64_t minimum_length,
                                                      std::string_view label, std::string display,
                                                      std::optional<Sha256Hex> digest) {
  // Directories and links are refused, and so is any file shorter than minimum_length; a file
  // exactly at the minimum is kept.
  if (meta.is_directory() || meta.is_name_surrogate()) return std::nullopt;
  if (meta.length < minimum_length) return std::nullopt;
  uint64_t on_disk = meta.length;
  // On-disk bytes come from the metadata, else from compressed_size, else the length itself, and
  // are capped at the length: a 104,857,600-byte file with 104,861,696 bytes allocated counts
  // 104,857,600.
  if (meta.allocated) {
    on_disk = std::min(*meta.allocated, meta.length);
  } else if (auto allocated = fs.compressed_size(path)) {
    on_disk = std::min(*allocated, meta.length);
  }
  return DuplicateCandidate{std::move(path),    std::move(display), std::move(digest),
                            std::string(label), meta.length,        on_disk};
}

}  // namespace kelpa
