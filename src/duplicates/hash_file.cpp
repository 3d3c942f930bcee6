#include "duplicates/hash_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <system_error>
#include <thread>

#include "platform/seekable_file.h"
#include "platform/sha256.h"
#include "scan/helper_budget.h"

namespace kelpa {
namespace {

// Fills buffer with the file's `size` bytes from `offset`; false when the file ends before.
bool read_exactly(platform::SeekableFile& file, uint64_t offset, char* buffer, size_t size) {
  for (size_t total = 0; total < size;) {
    auto got = file.read_at(offset + total, buffer + total, size - total);
    if (!got || *got == 0) return false;
    total += *got;
  }
  return true;
}

// Four lanes of multiply-rotate over 8-byte words, folded to 128 bits. Not a cryptographic digest:
// equal pages always agree, and pages that differ agree by chance about once in 2^64 for unplanned
// content; a crafted page that agrees only costs the reading of the set's first mebibytes.
ExtentDigest page_check(const char* data, size_t size) {
  constexpr uint64_t kMul[4] = {0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull,
                                0xd6e8feb86659fd93ull};
  uint64_t lane[4] = {size, ~size, size * kMul[0], size * kMul[1]};
  auto rotl = [](uint64_t v, int by) { return (v << by) | (v >> (64 - by)); };
  size_t at = 0;
  auto mix = [&](const char* words) {
    for (int i = 0; i < 4; ++i) {
      uint64_t w;
      std::memcpy(&w, words + 8 * i, 8);
      lane[i] = rotl((lane[i] ^ w) * kMul[i], 31) * kMul[(i + 1) % 4];
    }
  };
  for (; at + 32 <= size; at += 32) mix(data + at);
  if (at < size) {
    char last[32] = {};
    std::memcpy(last, data + at, size - at);
    mix(last);
  }
  auto fold = [&](uint64_t a, uint64_t b, uint64_t m) {
    uint64_t h = (a ^ rotl(b, 29)) * m;
    return h ^ (h >> 32);
  };
  uint64_t high = fold(lane[0], lane[2], kMul[1]) ^ lane[1];
  uint64_t low = fold(lane[1], lane[3], kMul[2]) ^ lane[0];
  ExtentDigest out{};
  std::memcpy(out.data(), &high, 8);
  std::memcpy(out.data() + 8, &low, 8);
  return out;
}

// Opening and reading a small file takes some microseconds, starting a thread about as long as
// dozens of them; hashing a mebibyte takes half a millisecond.
inline constexpr size_t kFilesPerWorker = 64;
inline constexpr uint64_t kBytesPerWorker = 8 * 1'048'576;

// A file opened for reading that still holds the length it was listed with.
struct ListedFile {
  std::unique_ptr<platform::ReadableFile> owner;
  platform::SeekableFile* file;
};

std::optional<ListedFile> open_listed(const platform::FileSystem& fs, std::string_view path, uint64_t length) {
  auto opened = fs.open_read(path);
  if (!opened) return std::nullopt;
  // Every host's files can tell their length and read at an offset.
  auto* file = dynamic_cast<platform::SeekableFile*>(opened->get());
  // The length is checked once, before any read: every read then stops at the length listed.
  if (!file || !(file->length() == length)) return std::nullopt;
  return ListedFile{std::move(*opened), file};
}

// Whether the file still ends at its length: a digest that stands for the whole file must not leave
// out bytes written while it was read.
bool ends_at(platform::SeekableFile& file, uint64_t length, char* scratch) {
  auto more = file.read_at(length, scratch, 1);
  return more && *more == 0;
}

// Where the bytes an extent covers begin: a file's last page is read from its end.
uint64_t extent_start(HashExtent extent, uint64_t length) {
  return extent == HashExtent::Tail ? length - extent_bytes(extent, length) : 0;
}

enum class Comparison { Same, Differs, Unreadable, OtherUnreadable };

// Compares the bytes `extent` covers of the file at `path` with those of the file at `other`, both
// listed with `length` bytes, through the two halves of `buffer`. Unreadable speaks of the file at
// `path` alone, which hashing would have found unreadable too.
Comparison compare_file(const platform::FileSystem& fs, std::string_view path, std::string_view other, uint64_t length,
                        HashExtent extent, const std::atomic<bool>& cancel, std::span<char> buffer) {
  if (cancel.load(std::memory_order_relaxed)) return Comparison::Unreadable;
  auto mine = open_listed(fs, path, length);
  if (!mine) return Comparison::Unreadable;
  auto theirs = open_listed(fs, other, length);
  if (!theirs) return Comparison::OtherUnreadable;
  const size_t half = buffer.size() / 2;
  char* my_bytes = buffer.data();
  char* their_bytes = buffer.data() + half;
  const uint64_t start = extent_start(extent, length);
  const uint64_t expected = extent_bytes(extent, length);
  for (uint64_t total = 0; total < expected;) {
    if (cancel.load(std::memory_order_relaxed)) return Comparison::Unreadable;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(half, expected - total));
    if (!read_exactly(*mine->file, start + total, my_bytes, want)) return Comparison::Unreadable;
    if (!read_exactly(*theirs->file, start + total, their_bytes, want)) return Comparison::OtherUnreadable;
    if (std::memcmp(my_bytes, their_bytes, want) != 0) return Comparison::Differs;
    total += want;
  }
  if (expected == length) {
    if (!ends_at(*mine->file, length, my_bytes)) return Comparison::Unreadable;
    if (!ends_at(*theirs->file, length, their_bytes)) return Comparison::OtherUnreadable;
  }
  return Comparison::Same;
}

}  // namespace

uint64_t extent_bytes(HashExtent extent, uint64_t length) {
  switch (extent) {
    case HashExtent::Tail: return std::min<uint64_t>(length, kTailHashBytes);
    case HashExtent::Partial: return std::min<uint64_t>(length, kPartialHashBytes);
    case HashExtent::Whole: break;
  }
  return length;
}

std::optional<ExtentDigest> hash_file(const platform::FileSystem& fs, std::string_view path, uint64_t length,
                                      HashExtent extent, const std::atomic<bool>& cancel, std::span<char> buffer) {
  if (cancel.load(std::memory_order_relaxed)) return std::nullopt;
  auto opened = open_listed(fs, path, length);
  if (!opened) return std::nullopt;
  platform::SeekableFile& file = *opened->file;
  const uint64_t expected = extent_bytes(extent, length);
  if (extent == HashExtent::Tail && expected < length) {
    const size_t size = static_cast<size_t>(expected);
    if (!read_exactly(file, extent_start(extent, length), buffer.data(), size)) return std::nullopt;
    return page_check(buffer.data(), size);
  }
  platform::Sha256 sha;
  for (uint64_t total = 0; total < expected;) {
    if (cancel.load(std::memory_order_relaxed)) return std::nullopt;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), expected - total));
    if (!read_exactly(file, total, buffer.data(), want)) return std::nullopt;
    sha.update(buffer.data(), want);
    total += want;
  }
  if (expected == length && !ends_at(file, length, buffer.data())) return std::nullopt;
  return sha.finish();
}

namespace {

// Runs the jobs at `picked` (indices into jobs) on up to `threads` workers: hashes each file, or
// compares it with the one its job names, into `compared`. False when the cancel flag was seen.
bool run_jobs(const platform::FileSystem& fs, std::vector<HashJob>& jobs, const std::vector<size_t>& picked,
              HashExtent extent, const std::atomic<bool>& cancel, const std::function<void(std::string_view)>& on_file,
              unsigned threads, HelperBudget* budget, std::vector<Comparison>& compared) {
  // A worker costs a thread and a buffer: each must have enough to read to be worth it.
  uint64_t bytes = 0;
  for (size_t i : picked) bytes += extent_bytes(extent, jobs[i].candidate->length);
  const size_t worth = std::max<uint64_t>((picked.size() + kFilesPerWorker - 1) / kFilesPerWorker,
                                          (bytes + kBytesPerWorker - 1) / kBytesPerWorker);
  threads = static_cast<unsigned>(std::min<size_t>({threads, picked.size(), std::max<size_t>(worth, 1)}));
  // Longest files first, so no worker is left with one long file while the others sit idle; last
  // pages all take alike. Of one length, a set's first file comes first: it is hashed while the
  // others are compared with it.
  std::vector<size_t> order = picked;
  if (extent != HashExtent::Tail) {
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return jobs[a].candidate->length > jobs[b].candidate->length; });
  }
  std::atomic<size_t> next{0};
  std::atomic<bool> stopped{false};
  auto work = [&] {
    // Left unfilled: a worker that reads only small files never touches most of its pages, and one
    // that only hashes never touches the second half.
    auto buffer = std::make_unique_for_overwrite<char[]>(2 * kPartialHashBytes);
    for (;;) {
      size_t i = next.fetch_add(1);
      if (i >= order.size()) return;
      if (cancel.load(std::memory_order_relaxed)) {
        stopped.store(true);
        return;
      }
      HashJob& job = jobs[order[i]];
      const DuplicateCandidate& file = *job.candidate;
      on_file(file.path);
      if (job.same_as) {
        compared[order[i]] = compare_file(fs, file.path, jobs[*job.same_as].candidate->path, file.length, extent,
                                          cancel, std::span<char>(buffer.get(), 2 * kPartialHashBytes));
      } else {
        job.digest = hash_file(fs, file.path, file.length, extent, cancel,
                               std::span<char>(buffer.get(), kPartialHashBytes));
      }
    }
  };
  std::vector<std::thread> helpers;
  // Every worker, the calling thread too, holds a place while it reads, and gives it back as soon as
  // it finds no file left, so walks take up the cores that the shorter files free while the longest
  // is still being read.
  if (budget) budget->overdraw(threads);
  auto work_then_give_back = [&] {
    work();
    if (budget) budget->give_back(1);
  };
  // A helper the system refuses only leaves fewer workers; the calling thread always works.
  try {
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work_then_give_back);
  } catch (const std::system_error&) {
    if (budget) budget->give_back(threads - 1 - static_cast<unsigned>(helpers.size()));
  }
  work_then_give_back();
  for (auto& helper : helpers) helper.join();
  return !stopped.load() && !cancel.load();
}

}  // namespace

bool hash_all(const platform::FileSystem& fs, std::vector<HashJob>& jobs, HashExtent extent,
              const std::atomic<bool>& cancel, const std::function<void(std::string_view)>& on_file, unsigned threads,
              HelperBudget* budget) {
  if (threads == 0) threads = core_count();
  std::vector<Comparison> compared(jobs.size(), Comparison::Same);
  std::vector<size_t> all(jobs.size());
  std::iota(all.begin(), all.end(), size_t{0});
  if (!run_jobs(fs, jobs, all, extent, cancel, on_file, threads, budget, compared)) return false;
  // A file that matched its set's first takes that one's digest; one that differed, or whose set's
  // first could not be read or hashed, is hashed itself.
  std::vector<size_t> again;
  for (size_t i = 0; i < jobs.size(); ++i) {
    HashJob& job = jobs[i];
    if (!job.same_as) continue;
    const auto& first = jobs[*job.same_as].digest;
    const Comparison how = compared[i];
    if (how == Comparison::Same && first) {
      job.digest = first;
    } else if (how != Comparison::Unreadable) {
      job.same_as.reset();
      again.push_back(i);
    }
  }
  return again.empty() || run_jobs(fs, jobs, again, extent, cancel, on_file, threads, budget, compared);
}

}  // namespace kelpa
