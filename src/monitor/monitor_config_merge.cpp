/*
 * Three-way merge of the monitor settings: stored is the file now, seen is the file as this
 * process last read or wrote it, mine is this process's copy. Plain settings take whichever side
 * changed them, with mine winning when both did. The notification and held-run times take the
 * later value when both changed. The last run's three members move as one group, and both the run
 * list and the Keep List texts go through merged_list. Keep List entries are then rebuilt, reusing
 * already-parsed entries.
 */
#include "monitor/monitor_config_merge.h"

#include <algorithm>
#include <tuple>

#include "settings/merged_list.h"

namespace kelpa {
namespace {

template <class T>
const T& unchanged_here_or_mine(const T& stored, const T& seen, const T& mine) {
  // Example: seen false, stored true, mine false gives true; mine true gives true whatever stored
  // holds.
  return mine == seen ? stored : mine;
}

// The last run's time, bytes and trigger, which go together.
template <class Config>
auto last_run(Config& c) {
  // std::tie yields references, so comparisons cover all three members and assigning to it writes
  // all three.
  return std::tie(c.last_auto_clean_at, c.last_auto_clean_bytes, c.last_auto_clean_trigger);
}

// The side whose last run stands: the other side's when this one recorded none since, the newer
// one when both did.
const MonitorConfig& last_run_side(const MonitorConfig& stored, const MonitorConfig& seen, const MonitorConfig& mine) {
  // Mine recorded no run since seen, so the stored triple stands, whether or not the other side
  // changed it.
  if (last_run(mine) == last_run(seen)) return stored;
  // Both recorded a run: the one with the greater time wins, and a tie goes to mine.
  if (last_run(stored) != last_run(seen) && stored.last_auto_clean_at > mine.last_auto_clean_at) return stored;
  return mine;
}

}  // namespace

KeepList keep_list_of(const std::vector<std::string>& texts, const KeepList& known) {
  KeepList list;
  list.reserve(texts.size());
  for (const auto& text : texts) {
    // The first match wins; known lists mine's entries before stored's, so mine's parsed entry is
    // reused when both hold the text.
    auto it = std::find_if(known.begin(), known.end(), [&](const KeepEntry& e) { return e.given == text; });
    list.push_back(it != known.end() ? *it : KeepEntry(text));
  }
  return list;
}

std::vector<std::string> merged_keep_texts(const std::vector<std::string>& stored, const std::vector<std::string>& seen,
                                           const std::vector<std::string>& mine) {
  return merged_list(stored, seen, mine);
}

std::vector<AutoCleanRun> merged_auto_clean_runs(const std::vector<AutoCleanRun>& stored,
                                                 const std::vector<AutoCleanRun>& seen,
                                                 const std::vector<AutoCleanRun>& mine) {
  auto runs = merged_list(stored, seen, mine);
  // stable_sort keeps merged_list's order among runs with the same time.
  std::stable_sort(runs.begin(), runs.end(), [](const AutoCleanRun& a, const AutoCleanRun& b) { return a.at < b.at; });
  if (runs.size() > kAutoCleanRunsKept) runs.erase(runs.begin(), runs.end() - kAutoCleanRunsKept);
  return runs;
}

MonitorConfig merged_monitor_config(const MonitorConfig& stored, const MonitorConfig& seen, const MonitorConfig& mine) {
  MonitorConfig merged;
  // Takes a pointer to a member so one generic lambda serves every setting.
  auto take = [&](auto member) { merged.*member = unchanged_here_or_mine(stored.*member, seen.*member, mine.*member); };
  take(&MonitorConfig::monitor_enabled);
  take(&MonitorConfig::threshold_bytes);
  take(&MonitorConfig::rearm_bytes);
  take(&MonitorConfig::renotify_hours);
  take(&MonitorConfig::auto_clean_enabled);
  take(&MonitorConfig::auto_clean_interval_days);
  take(&MonitorConfig::auto_clean_on_low_disk);
  take(&MonitorConfig::auto_clean_below_bytes);
  // A notification either side showed counts: the next waits from the later one. So does a held run.
  auto later = [&](auto member) {
    // Example: seen 100, stored 200, mine 150 gives 200; if only mine changed, mine's value is
    // taken even when it is smaller.
    const bool both_changed = mine.*member != seen.*member && stored.*member != seen.*member;
    merged.*member = both_changed ? std::max(stored.*member, mine.*member)
                                  : unchanged_here_or_mine(stored.*member, seen.*member, mine.*member);
  };
  later(&MonitorConfig::last_notified_at);
  later(&MonitorConfig::last_auto_clean_held_at);
  // Assigning through the tie copies the chosen side's time, bytes and trigger together.
  last_run(merged) = last_run(last_run_side(stored, seen, mine));
  merged.auto_clean_runs = merged_auto_clean_runs(stored.auto_clean_runs, seen.auto_clean_runs, mine.auto_clean_runs);
  KeepList known = mine.keep_paths;
  known.insert(known.end(), stored.keep_paths.begin(), stored.keep_paths.end());
  merged.keep_paths = keep_list_of(
      merged_keep_texts(keep_texts(stored.keep_paths), keep_texts(seen.keep_paths), keep_texts(mine.keep_paths)),
      known);
  return merged;
}

}  // namespace kelpa
