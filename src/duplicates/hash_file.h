// Content digests for the duplicate finder, read through one bounded buffer per reader.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "duplicates/duplicate_candidate.h"
#include "duplicates/sha256_hex.h"
#include "platform/platform.h"

namespace kelpa {

class HelperBudget;

// The partial digest covers this many leading bytes; it is also the largest single read.
inline constexpr size_t kPartialHashBytes = 1'048'576;
// The tail stage covers this many trailing bytes: one page, enough to tell apart most files that
// share their length and beginning (a log, a download that stopped, a file patched in place).
inline constexpr size_t kTailHashBytes = 4096;

enum class HashExtent { Tail, Partial, Whole };

// How many bytes of a file of `length` bytes the extent covers.
uint64_t extent_bytes(HashExtent extent, uint64_t length);

// What one stage read of a file. The SHA-256 of the bytes the extent covers, except for the last page
// of a file longer than a page: a cheap 128-bit check of it (the rest left zero). That check only
// narrows, as a set whose last pages match is read again, and hashing every file's last page took
// more time than reading it.
using ExtentDigest = platform::Sha256Bytes;

// The SHA-256 of the file's first 1,048,576 bytes (Partial) or of all of it (Whole), or the check of
// its last 4,096 bytes (Tail); for a file no longer than its extent, the SHA-256 of the whole file.
// None when it cannot be opened or read, when the cancel flag is seen before a read, or when the
// file no longer holds `length` bytes: one that shrank or grew since it was listed is not the file
// that was grouped, and a digest of it would compare as something it is not.
std::optional<ExtentDigest> hash_file(const platform::FileSystem& fs, std::string_view path, uint64_t length,
                                      HashExtent extent, const std::atomic<bool>& cancel, std::span<char> buffer);

struct HashJob {
  const DuplicateCandidate* candidate;
  std::optional<ExtentDigest> digest;  // none when the file failed to hash
  // The job of a file of the same length that this one's is expected to equal (an earlier job of the
  // list). The file is then compared with that one byte for byte instead of hashed, and takes its
  // digest when they agree: equal bytes have equal digests, and comparing costs a fraction of hashing.
  std::optional<size_t> same_as;
};

// Hashes every job on up to `threads` workers (0: one per core) that each own two 1,048,576-byte
// buffers; a job that names another is compared with it, and only hashed, in a second round, when
// the two differ or that one could not be read. on_file is called with a file's path just before it
// is read, from whichever worker reads it. Within a scan, every worker, the calling thread too,
// holds a place in its helper `budget` while it reads, overdrawn where need be. False when the
// cancel flag was seen: the digests are then incomplete.
bool hash_all(const platform::FileSystem& fs, std::vector<HashJob>& jobs, HashExtent extent,
              const std::atomic<bool>& cancel, const std::function<void(std::string_view)>& on_file, unsigned threads,
              HelperBudget* budget = nullptr);

}  // namespace kelpa
