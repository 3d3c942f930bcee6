/*
 * Writes and reads the JSON form of the monitor settings and their auto-clean runs. The two
 * to_json overloads write members in a fixed key order, and monitor_config_from_json reads them
 * back through read_member overloads. Each overload answers false on a wrong type, and
 * read_optional lets an absent key leave the default in place. Reading trims each run's path lists
 * to kAutoCleanPathsKept and the run list to its newest kAutoCleanRunsKept. A file in the layout
 * before the run list gets its last run turned into one entry.
 */
#include "monitor/monitor_config.h"

#include <nlohmann/json.hpp>

#include "base/json_u64.h"
#include "scan/keep_list.h"

namespace kelpa {

void to_json(Json& j, const AutoCleanRun& r) {
  j = Json::object();
  j["at"] = r.at;
  j["bytes"] = r.bytes;
  j["trigger"] = r.trigger;
  j["paths"] = r.paths;
  // Leaving the key out of an older record makes the reader set older_record again, so the mark
  // survives a save and reload.
  if (!r.older_record) j["cleanedAround"] = r.cleaned_around;
}

void to_json(Json& j, const MonitorConfig& c) {
  j = Json::object();
  j["monitorEnabled"] = c.monitor_enabled;
  j["thresholdBytes"] = c.threshold_bytes;
  j["rearmBytes"] = c.rearm_bytes;
  j["renotifyHours"] = c.renotify_hours;
  j["lastNotifiedAt"] = c.last_notified_at;
  j["autoCleanEnabled"] = c.auto_clean_enabled;
  j["autoCleanIntervalDays"] = c.auto_clean_interval_days;
  j["autoCleanOnLowDisk"] = c.auto_clean_on_low_disk;
  j["autoCleanBelowBytes"] = c.auto_clean_below_bytes;
  j["lastAutoCleanAt"] = c.last_auto_clean_at;
  j["lastAutoCleanBytes"] = c.last_auto_clean_bytes;
  j["lastAutoCleanTrigger"] = c.last_auto_clean_trigger;
  j["lastAutoCleanHeldAt"] = c.last_auto_clean_held_at;
  j["autoCleanRuns"] = c.auto_clean_runs;
  // Only the given texts are written; monitor_config_from_json rebuilds the entries from them with
  // read_keep_list.
  j["keepPaths"] = keep_texts(c.keep_paths);
}

namespace {

bool read_member(const Json& v, bool& out) {
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

bool read_member(const Json& v, uint64_t& out) {
  auto n = json_u64(v);
  if (!n) return false;
  out = *n;
  return true;
}

bool read_member(const Json& v, std::string& out) {
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

bool read_member(const Json& v, std::vector<std::string>& out) {
  if (!v.is_array()) return false;
  // Cleared so a read replaces the default rather than adding to it; on false the caller drops the
  // whole result, so a partly filled list is never used.
  out.clear();
  for (const auto& e : v) {
    if (!e.is_string()) return false;
    out.push_back(e.get<std::string>());
  }
  return true;
}

// Declared ahead because the AutoCleanRun reader below calls it; its definition comes after every
// read_member overload so its call can see all of them.
template <class T>
bool read_optional(const Json& object, const char* key, T& out);

bool read_member(const Json& v, AutoCleanRun& out) {
  if (!v.is_object()) return false;
  // Set from whether the key exists, before any member is read: even an empty "cleanedAround"
  // marks a record of this version.
  out.older_record = !v.contains("cleanedAround");
  return read_optional(v, "at", out.at) && read_optional(v, "bytes", out.bytes) &&
         read_optional(v, "trigger", out.trigger) && read_optional(v, "paths", out.paths) &&
         read_optional(v, "cleanedAround", out.cleaned_around);
}

bool read_member(const Json& v, std::vector<AutoCleanRun>& out) {
  if (!v.is_array()) return false;
  out.clear();
  for (const auto& e : v) {
    AutoCleanRun run;
    if (!read_member(e, run)) return false;
    // Keeps the first kAutoCleanPathsKept entries of each list and drops the rest.
    if (run.paths.size() > kAutoCleanPathsKept) run.paths.resize(kAutoCleanPathsKept);
    if (run.cleaned_around.size() > kAutoCleanPathsKept) run.cleaned_around.resize(kAutoCleanPathsKept);
    out.push_back(std::move(run));
  }
  // Drops from the front, which holds the oldest: 25 stored runs lose their first 5, leaving the
  // last 20.
  if (out.size() > kAutoCleanRunsKept) out.erase(out.begin(), out.end() - kAutoCleanRunsKept);
  return true;
}

template <class T>
bool read_optional(const Json& object, const char* key, T& out) {
  auto it = object.find(key);
  // An absent key counts as read, with out untouched; a present key of the wrong type fails.
  return it == object.end() || read_member(*it, out);
}

}  // namespace

std::optional<MonitorConfig> monitor_config_from_json(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  MonitorConfig c;
  std::vector<std::string> keep;
  // The && chain stops at the first member that fails, and any failure rejects the whole file.
  bool ok = read_optional(j, "monitorEnabled", c.monitor_enabled) &&
            read_optional(j, "thresholdBytes", c.threshold_bytes) && read_optional(j, "rearmBytes", c.rearm_bytes) &&
            read_optional(j, "renotifyHours", c.renotify_hours) &&
            read_optional(j, "lastNotifiedAt", c.last_notified_at) &&
            read_optional(j, "autoCleanEnabled", c.auto_clean_enabled) &&
            read_optional(j, "autoCleanIntervalDays", c.auto_clean_interval_days) &&
            read_optional(j, "autoCleanOnLowDisk", c.auto_clean_on_low_disk) &&
            read_optional(j, "autoCleanBelowBytes", c.auto_clean_below_bytes) &&
            read_optional(j, "lastAutoCleanAt", c.last_auto_clean_at) &&
            read_optional(j, "lastAutoCleanBytes", c.last_auto_clean_bytes) &&
            read_optional(j, "lastAutoCleanTrigger", c.last_auto_clean_trigger) &&
            read_optional(j, "lastAutoCleanHeldAt", c.last_auto_clean_held_at) &&
            read_optional(j, "autoCleanRuns", c.auto_clean_runs) && read_optional(j, "keepPaths", keep);
  if (!ok) return std::nullopt;
  // The Keep List is built only after every member has passed its type check.
  c.keep_paths = read_keep_list(keep);
  if (!j.contains("autoCleanRuns")) {
    std::vector<std::string> last_paths;
    // A wrong type under the old key rejects the file just as a bad current member would.
    if (!read_optional(j, "lastAutoCleanPaths", last_paths)) return std::nullopt;
    if (last_paths.size() > kAutoCleanPathsKept) last_paths.resize(kAutoCleanPathsKept);
    // Marked older_record because the old layout listed cleaned-around folders among the paths.
    AutoCleanRun last{
        c.last_auto_clean_at, c.last_auto_clean_bytes, c.last_auto_clean_trigger, std::move(last_paths), {}, true};
    // A file that never ran, with time, bytes and paths all empty, adds no entry, so the list
    // stays empty.
    if (removed_something(last)) c.auto_clean_runs.push_back(std::move(last));
  }
  return c;
}

std::optional<std::vector<std::string>> stored_keep_texts(const Json& value) {
  std::vector<std::string> keep;
  // Only "keepPaths" is checked, so a bad member elsewhere does not stop the Keep List being read;
  // a missing key gives an empty list.
  if (!value.is_object() || !read_optional(value, "keepPaths", keep)) return std::nullopt;
  return keep;
}

std::string auto_clean_hold(const KeepList& keep_list) {
  for (const auto& entry : keep_list) {
    if (entry.placed()) continue;
    // Only the first unplaced entry is named; an empty list or one with every entry placed gives
    // "".
    return "On hold: Kelpa can't tell which folder the Keep List entry " + entry.given +
           " names, so it removes nothing by itself. Remove that entry, or add the folder again by its full path, "
           "starting with its drive letter.";
  }
  return {};
}

Json monitor_config_answer(const MonitorConfig& config) {
  // Converted through to_json, so the stored members keep their order and the two extra keys come
  // after them.
  Json answer = config;
  Json unplaced = Json::array();
  for (const auto& entry : config.keep_paths) {
    if (!entry.placed()) unplaced.push_back(entry.given);
  }
  answer["unplacedKeepPaths"] = std::move(unplaced);
  answer["autoCleanHeld"] = auto_clean_hold(config.keep_paths);
  return answer;
}

}  // namespace kelpa
