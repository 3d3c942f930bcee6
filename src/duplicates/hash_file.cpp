#include "duplicates/hash_file.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <system_error>
#include <thread>

#include "platform/seekable_file.h"
#include "platform/sha256.h"

namespace kelpa {
namespace {

// Moves the file's next read to `offset`, reading past the bytes before it when the file cannot seek.
bool skip_to(platform::ReadableFile& file, uint64_t offset, std::span<char> buffer) {
  if (auto* seekable = dynamic_cast<platform::SeekableFile*>(&file)) return !seekable->seek(offset);
  for (uint64_t skipped = 0; skipped < offset;) {
    auto got = file.read(buffer.data(), static_cast<size_t>(std::min<uint64_t>(buffer.size(), offset - skipped)));
    if (!got || *got == 0) return false;
    skipped += *got;
  }
  return true;
}

// Opening and reading a small file takes some microseconds, starting a thread about as long as
// dozens of them; hashing a mebibyte takes half a millisecond.
inline constexpr size_t kFilesPerWorker = 64;
inline constexpr uint64_t kBytesPerWorker = 8 * 1'048'576;

}  // namespace

uint64_t extent_bytes(HashExtent extent, uint64_t length) {
  switch (extent) {
    case HashExtent::Tail: return std::min<uint64_t>(length, kTailHashBytes);
    case HashExtent::Partial: return std::min<uint64_t>(length, kPartialHashBytes);
    case HashExtent::Whole: break;
  }
  return length;
}

std::optional<Sha256Hex> hash_file(const platform::FileSystem& fs, std::string_view path, uint64_t length,
                                   HashExtent extent, const std::atomic<bool>& cancel, std::span<char> buffer) {
  auto opened = fs.open_read(path);
  if (!opened) return std::nullopt;
  platform::ReadableFile& file = **opened;
  const uint64_t expected = extent_bytes(extent, length);
  const uint64_t start = extent == HashExtent::Tail ? length - expected : 0;
  if (start > 0 && !skip_to(file, start, buffer)) return std::nullopt;
  // An extent that covers the whole file also makes sure the file ends there, as its digest then
  // stands for the whole file's.
  const bool whole = expected == length;
  platform::Sha256 sha;
  uint64_t total = 0;
  for (;;) {
    if (cancel.load(std::memory_order_relaxed)) return std::nullopt;
    size_t want = buffer.size();
    // A digest of part of a file never reads past its bytes, so it stays one read.
    if (!whole) want = static_cast<size_t>(std::min<uint64_t>(want, expected - total));
    if (want == 0) break;
    auto got = file.read(buffer.data(), want);
    if (!got) return std::nullopt;
    if (*got == 0) break;
    total += *got;
    if (total > expected) return std::nullopt;
    sha.update(buffer.data(), *got);
  }
  if (total != expected) return std::nullopt;
  auto digest = sha.finish();
  if (!digest) return std::nullopt;
  return Sha256Hex::from_bytes(*digest);
}

bool hash_all(const platform::FileSystem& fs, std::vector<HashJob>& jobs, HashExtent extent,
              const std::atomic<bool>& cancel, const std::function<void(std::string_view)>& on_file, unsigned threads) {
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // A worker costs a thread and a buffer: each must have enough to read to be worth it.
  uint64_t bytes = 0;
  for (const auto& job : jobs) bytes += extent_bytes(extent, job.candidate->length);
  const size_t worth = std::max<uint64_t>((jobs.size() + kFilesPerWorker - 1) / kFilesPerWorker,
                                          (bytes + kBytesPerWorker - 1) / kBytesPerWorker);
  threads = static_cast<unsigned>(std::min<size_t>({threads, jobs.size(), std::max<size_t>(worth, 1)}));
  // Longest files first, so no worker is left with one long file while the others sit idle.
  std::vector<size_t> order(jobs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return jobs[a].candidate->length > jobs[b].candidate->length; });
  std::atomic<size_t> next{0};
  std::atomic<bool> stopped{false};
  auto work = [&] {
    // Left unfilled: a worker that reads only small files never touches most of its pages.
    auto buffer = std::make_unique_for_overwrite<char[]>(kPartialHashBytes);
    for (;;) {
      size_t i = next.fetch_add(1);
      if (i >= order.size()) return;
      if (cancel.load(std::memory_order_relaxed)) {
        stopped.store(true);
        return;
      }
      HashJob& job = jobs[order[i]];
      on_file(job.candidate->path);
      job.digest = hash_file(fs, job.candidate->path, job.candidate->length, extent, cancel,
                             std::span<char>(buffer.get(), kPartialHashBytes));
    }
  };
  std::vector<std::thread> helpers;
  // A helper the system refuses only leaves fewer workers; the calling thread always works.
  try {
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
  }
  work();
  for (auto& helper : helpers) helper.join();
  return !stopped.load() && !cancel.load();
}

}  // namespace kelpa
