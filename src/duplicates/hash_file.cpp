#include "duplicates/hash_file.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <system_error>
#include <thread>

#include "platform/sha256.h"

namespace kelpa {

std::optional<Sha256Hex> hash_file(const platform::FileSystem& fs, std::string_view path, uint64_t length,
                                   HashExtent extent, const std::atomic<bool>& cancel, std::span<char> buffer) {
  auto opened = fs.open_read(path);
  if (!opened) return std::nullopt;
  platform::ReadableFile& file = **opened;
  const uint64_t expected = extent == HashExtent::Partial ? std::min<uint64_t>(length, kPartialHashBytes) : length;
  platform::Sha256 sha;
  uint64_t total = 0;
  for (;;) {
    if (cancel.load(std::memory_order_relaxed)) return std::nullopt;
    size_t want = buffer.size();
    // The partial digest never reads past its bytes, so a partial read of a long file stays one read.
    if (extent == HashExtent::Partial) want = static_cast<size_t>(std::min<uint64_t>(want, expected - total));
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
  threads = static_cast<unsigned>(std::min<size_t>(threads, jobs.size()));
  // Longest files first, so no worker is left with one long file while the others sit idle.
  std::vector<size_t> order(jobs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return jobs[a].candidate->length > jobs[b].candidate->length; });
  std::atomic<size_t> next{0};
  std::atomic<bool> stopped{false};
  auto work = [&] {
    auto buffer = std::make_unique<char[]>(kPartialHashBytes);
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
