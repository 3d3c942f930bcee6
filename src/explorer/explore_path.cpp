#include "explorer/explore_path.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "base/win_path.h"
#include "clean/clean_messages.h"
#include "clean/real_location.h"
#include "clean/safety.h"
#include "platform/utf8.h"
#include "prescan/prescan_cache.h"
#include "scan/path_helpers.h"
#include "scan/progress.h"
#include "scan/walkers.h"

namespace kelpa {
namespace {

// While the caller waits, it looks at the clock this often for the time-out.
constexpr uint64_t kWaitSliceMs = 20;

struct Listing {
  uint64_t bytes = 0;
  std::vector<SubItem> entries;
  bool whole = true;  // false when a cancel or the time-out cut the walk short
  bool unshown_names = false;
};

// What the listing thread and its caller share. The walk polls a flag of its own, raised by
// cancel_scan or when the caller stops waiting, so a walk nobody waits for any more ends instead of
// running on beside the next one.
struct ListingJob {
  ListingJob(const ExploreHost& host, std::string folder)
      : host(host), folder(std::move(folder)), stop(host.control.begin_pass()) {}
  const ExploreHost host;
  const std::string folder;
  const ScanControl::Token stop;
  std::mutex mutex;
  std::condition_variable done;
  std::optional<Listing> result;
};

void explore_worker(const std::shared_ptr<ListingJob>& job) {
  const ExploreHost& host = job->host;
  ProgressContext progress(host.events, host.platform.clock, *job->stop, "explore-progress");
  Listing listing;
  // A listing shows what a folder holds however deep it goes.
  auto [bytes, entries] = dir_size_checked(host.platform, job->folder, progress, false, true);
  listing.bytes = bytes;
  listing.entries = std::move(entries);
  listing.whole = !job->stop->load();
  listing.unshown_names = progress.met_unshown();
  std::lock_guard lock(job->mutex);
  job->result = std::move(listing);
  job->done.notify_all();
}

Expected<Listing> read_dir_with_timeout(const ExploreHost& host, const std::string& folder, uint64_t timeout_ms) {
  auto job = std::make_shared<ListingJob>(host, folder);
  bool started = false;
  try {
    // The walk may go on after the time-out, until it sees its stop; then nobody waits for it.
    started = host.listings.start([job] {
      try {
        explore_worker(job);
      } catch (const std::exception&) {
        // Ends without a result; the caller answers as for a walk that never came back.
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: answered as a walk that never came back.
  }
  if (!started) return Error{std::string(kExploreTimeoutText)};
  const platform::Clock& clock = host.platform.clock;
  const uint64_t deadline = clock.monotonic_ns() + timeout_ms * 1'000'000;
  std::unique_lock lock(job->mutex);
  for (;;) {
    if (job->result) return std::move(*job->result);
    if (clock.monotonic_ns() >= deadline) break;
    job->done.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs));
  }
  job->stop->store(true);
  return Error{std::string(kExploreTimeoutText)};
}

bool is_folder(const platform::FileSystem& fs, const std::string& path) {
  // A text with a control character names no folder: the system would read only a part of it.
  if (win_path::has_control_character(path)) return false;
  auto meta = fs.metadata(path, true);
  return meta && meta->is_directory();
}

// A folder whose text passes the rule may still be a link to somewhere else: where it really lies
// must pass too.
bool really_inside(const platform::Platform& platform, const std::string& folder, const std::string& home,
                   const std::vector<std::string>& roots) {
  auto real = platform.fs.real_location(folder);
  if (!real) return false;
  return RealLocationRules(platform, home, roots, {}).refusal(*real) != kOutsideSkip;
}

}  // namespace

std::vector<PrescanChild> listing_to_cached_rows(const std::vector<SubItem>& entries) {
  std::vector<PrescanChild> rows;
  rows.reserve(entries.size());
  for (const auto& entry : entries) rows.push_back({entry.name, entry.path, entry.size, entry.type == "directory"});
  return rows;
}

std::vector<SubItem> cached_rows_to_entries(const std::vector<PrescanChild>& rows) {
  std::vector<SubItem> entries;
  entries.reserve(rows.size());
  for (const auto& row : rows) entries.push_back({row.n, row.path, row.s, row.d ? "directory" : "file", {}});
  return entries;
}

Expected<std::vector<std::string>> explorer_roots(const platform::Platform& platform) {
  auto home = home_dir(platform.env);
  if (!home) return Error{std::string(kNoHomeError)};
  std::vector<std::string> roots{*home};
  for (auto& root : attached_drive_roots(platform.env, platform.fs)) roots.push_back(std::move(root));
  return roots;
}

Expected<ExploreResult> explore_path(const ExploreHost& host, const std::string& path) {
  const platform::Platform& platform = host.platform;
  auto home = home_dir(platform.env);
  if (!home) return Error{std::string(kNoHomeError)};
  std::string target = platform::is_blank(path) ? *home : path;

  if (!is_folder(platform.fs, target)) return Error{std::string(kNotAFolderPrefix) + target};

  auto roots = attached_drive_roots(platform.env, platform.fs);
  ExploreResult result;
  result.path = target;
  result.is_root = target == *home;
  for (const auto& root : roots) result.is_root = result.is_root || target == root;
  if (!result.is_root && (!is_within_allowed_roots(platform.env, target, *home, roots) ||
                          !really_inside(platform, target, *home, roots))) {
    return Error{std::string(kOutsideAreasText)};
  }

  if (auto rows = cached_listing(platform, host.cache, target)) {
    result.entries = cached_rows_to_entries(*rows);
    result.from_cache = true;
    return result;
  }

  // Read before the listing: a change during it must make the entry stale.
  const uint64_t started_ns = platform.clock.wall_ns();
  auto listing = read_dir_with_timeout(host, target, kExploreTimeoutMs);
  if (!listing) return listing.error();
  result.entries = std::move(listing->entries);
  result.unshown_names = listing->unshown_names;
  // A listing cut short holds partial sizes, which must never be shown later as the folder's own;
  // one that left out a child is listed afresh each time, so it always says so.
  if (listing->whole && !listing->unshown_names) {
    cache_listing(platform, host.cache, target, listing_to_cached_rows(result.entries), started_ns);
  }
  return result;
}

}  // namespace kelpa
