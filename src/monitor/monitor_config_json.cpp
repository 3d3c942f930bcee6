#include "monitor/monitor_config.h"

#include <nlohmann/json.hpp>

#include "base/json_u64.h"

namespace kelpa {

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
  j["lastAutoCleanPaths"] = c.last_auto_clean_paths;
  j["keepPaths"] = c.keep_paths;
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
  out.clear();
  for (const auto& e : v) {
    if (!e.is_string()) return false;
    out.push_back(e.get<std::string>());
  }
  return true;
}

template <class T>
bool read_optional(const Json& object, const char* key, T& out) {
  auto it = object.find(key);
  return it == object.end() || read_member(*it, out);
}

}  // namespace

std::optional<MonitorConfig> monitor_config_from_json(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  MonitorConfig c;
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
            read_optional(j, "lastAutoCleanPaths", c.last_auto_clean_paths) &&
            read_optional(j, "keepPaths", c.keep_paths);
  if (!ok) return std::nullopt;
  return c;
}

}  // namespace kelpa
