#include "prescan/prescan_indexer.h"

#include <exception>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/win_path.h"
#include "platform/stoppable_sleep.h"
#include "prescan/prescan_cache.h"
#include "scan/orderings.h"
#include "scan/path_helpers.h"
#include "scan/records.h"
#include "scan/size_rules.h"

namespace kelpa {
namespace {

struct PassContext {
  const IndexerHost& host;
  uint64_t pass_started = 0;     // Unix seconds: every stored entry's `at`, and "now" for freshness
  uint64_t pass_started_ns = 0;  // the same in nanoseconds: every stored entry's `atn`
  uint64_t stored = 0;
  uint64_t deadline_ns = 0;
  uint64_t work_started_ns = 0;
  uint64_t last_progress_ns = 0;
};

uint64_t now_ns(const PassContext& pass) { return pass.host.platform.clock.monotonic_ns(); }

bool ending(const IndexerHost& host) { return host.ending && host.ending->raised(); }

bool must_stop(const PassContext& pass) {
  return now_ns(pass) >= pass.deadline_ns || pass.host.state.paused.load() || !is_prescan_enabled(pass.host.state) ||
         ending(pass.host);
}

void report_prescan_progress(PassContext& pass, const std::string& folder) {
  PrescanState& state = pass.host.state;
  {
    GuardedLock current(state.current_path);
    if (!current.poisoned()) *current = folder;
  }
  uint64_t now = now_ns(pass);
  if (now - pass.last_progress_ns < kProgressEveryNs) return;
  // Unseen progress is not sent, and the clock is left alone so the first folder after the window
  // shows again is reported at once.
  if (!pass.host.progress_watched()) return;
  pass.last_progress_ns = now;
  Json payload = Json::object();
  payload["path"] = folder;
  payload["indexed"] = state.indexed_dirs.load();
  pass.host.events.emit("prescan-progress", payload);
}

// After 50 ms of work, 100 ms of rest.
void rest_when_due(PassContext& pass) {
  if (now_ns(pass) - pass.work_started_ns < kWorkStretchNs) return;
  pass.host.platform.clock.sleep_ms(kRestMs);
  pass.work_started_ns = now_ns(pass);
}

// The folder's counted size, or nullopt when the pass must stop. A folder that no path text names
// exactly is measured and counted, but nothing at or below it is stored: its text would read as
// its twin's.
std::optional<uint64_t> index_dir(PassContext& pass, const std::string& folder, uint32_t depth, bool stored = true) {
  if (depth > kMaxIndexDepth) return 0;
  if (must_stop(pass)) return std::nullopt;
  const platform::Platform& platform = pass.host.platform;
  uint64_t changed = folder_mtime_ns(platform.fs, folder);
  if (depth >= 1 && stored) {
    auto entry = find_cached_dir(pass.host.state, folder);
    if (entry && is_fresh(*entry, changed, pass.pass_started)) return entry->sz;
  }
  std::vector<platform::DirEntry> entries;
  if (platform.fs.list_dir(folder, [&](const platform::DirEntry& entry) { entries.push_back(entry); })) return 0;

  bool keeps_rows = stored && depth <= kMaxRowsDepth;
  uint64_t total = 0;
  std::vector<PrescanChild> rows;
  for (const auto& entry : entries) {
    if (must_stop(pass)) return std::nullopt;
    if (entry.is_name_surrogate()) {
      rest_when_due(pass);
      continue;
    }
    std::string path = win_path::join(folder, entry.name);
    // No row: its bytes count here while the folder's other rows are not kept, so the explorer
    // lists it afresh and says what it leaves out.
    const bool offerable = is_offerable_path(path);
    keeps_rows = keeps_rows && offerable;
    if (!is_not_in_use(platform, path)) continue;
    if (entry.is_directory()) {
      auto size = index_dir(pass, path, depth + 1, stored && offerable);
      if (!size) return std::nullopt;
      total += *size;
      if (keeps_rows && *size > 0) rows.push_back(PrescanChild{entry.name, std::move(path), *size, true});
    } else {
      uint64_t size = file_size_on_disk(platform.fs, path, entry.length, entry.allocated);
      total += size;
      if (keeps_rows) rows.push_back(PrescanChild{entry.name, std::move(path), size, false});
    }
    rest_when_due(pass);
  }
  if (stored && depth <= kMaxStoredDepth) {
    CachedDir stored{total, pass.pass_started, changed / kNsPerSecond, std::nullopt, pass.pass_started_ns};
    if (keeps_rows && rows.size() <= kMaxCachedRows) {
      sort_prescan_entries(rows);
      stored.ch = std::move(rows);
    }
    store_cached_dir(pass.host.state, folder, std::move(stored));
    ++pass.stored;
    report_prescan_progress(pass, folder);
  }
  return total;
}

}  // namespace

PassSchedule pass_schedule(platform::PowerSource source) {
  if (source == platform::PowerSource::Battery) return {40'000, 2'400'000};
  return {120'000, 600'000};
}

void prescan_pass(const IndexerHost& host, uint64_t budget_ms) {
  PrescanState& state = host.state;
  if (state.paused.load() || !is_prescan_enabled(state)) return;
  state.active = true;
  host.events.emit("prescan-active", Json(true));

  const platform::Platform& platform = host.platform;
  uint64_t start = platform.clock.monotonic_ns();
  const uint64_t started_ns = platform.clock.wall_ns();
  PassContext pass{host, started_ns / kNsPerSecond, started_ns, 0, start + budget_ms * 1'000'000, start, start};
  std::vector<std::string> roots;
  if (auto home = home_dir(platform.env)) roots.push_back(*home);
  for (auto& root : host.extra_roots()) roots.push_back(std::move(root));
  for (const auto& root : roots) {
    if (!index_dir(pass, root, 0)) break;
  }

  // The pass ends once what it found is on disk: "not active" also means "saved".
  if (pass.stored > 0) {
    save_prescan_cache(platform.local_data, state);
  }
  state.active = false;
  state.last_run_at = platform.clock.wall_seconds();
  {
    GuardedLock current(state.current_path);
    if (!current.poisoned()) current->clear();
  }
  host.events.emit("prescan-active", Json(false));
}

void prescan_thread(IndexerHost host) {
  platform::enter_background_mode();
  const platform::Clock& clock = host.platform.clock;
  for (uint64_t sleep = kFirstPassDelayMs; !platform::sleep_unless_stopped(clock, sleep, host.ending);) {
    PassSchedule schedule = pass_schedule(host.platform.power.source());
    try {
      prescan_pass(host, schedule.budget_ms);
    } catch (const std::exception&) {
      // A fault inside a pass costs that pass; the locks it held stay poisoned and say so.
    }
    sleep = schedule.sleep_ms;
  }
}

}  // namespace kelpa
