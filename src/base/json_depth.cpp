/*
 * Parses JSON through the library's callback parser, so one watcher does the checks shared by all
 * three entry points. It stops descent at max_depth and, when given a key stack, tracks each open
 * object's keys to report the first duplicate. Only parse_json_strictly passes a stack.
 */
#include "base/json_depth.h"

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelpa {
namespace {

// `keys`, when given, gathers one set of keys per object that is open while the parser descends.
Json parse_watched(std::string_view text, int max_depth, JsonFlaws& flaws, std::vector<std::set<std::string>>* keys) {
  auto watch = [&flaws, keys, max_depth](int depth, Json::parse_event_t event, Json& parsed) {
    bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    // Depth counts the enclosing containers, so with max_depth 1 the outer array of "[[1]]" opens
    // at depth 0 and the inner one at 1 is dropped unbuilt.
    if (opens && depth >= max_depth) {
      flaws.too_deep = true;
      return false;
    }
    if (!keys) return true;
    switch (event) {
      case Json::parse_event_t::object_start: keys->emplace_back(); break;
      case Json::parse_event_t::object_end:
        if (!keys->empty()) keys->pop_back();
        break;
      case Json::parse_event_t::key:
        // Only the first duplicate is recorded; a later one leaves duplicate_key as it is.
        if (!keys->empty() && !keys->back().insert(parsed.get<std::string>()).second && !flaws.duplicate_key) {
          flaws.duplicate_key = parsed.get<std::string>();
        }
        break;
      default: break;
    }
    return true;
  };
  // With exceptions off, text that is no JSON comes back as a discarded value instead of throwing.
  return Json::parse(text.begin(), text.end(), watch, false);
}

}  // namespace

Json parse_json_within_depth(std::string_view text, int max_depth, bool& too_deep) {
  JsonFlaws flaws;
  Json value = parse_watched(text, max_depth, flaws, nullptr);
  // OR-ed in, so a flag raised by an earlier call is never cleared.
  too_deep = too_deep || flaws.too_deep;
  return value;
}

Json parse_json_strictly(std::string_view text, int max_depth, JsonFlaws& flaws) {
  std::vector<std::set<std::string>> keys;
  return parse_watched(text, max_depth, flaws, &keys);
}

Json parse_json_or_discard(std::string_view text) {
  bool too_deep = false;
  Json value = parse_json_within_depth(text, kMaxJsonDepth, too_deep);
  return too_deep ? Json(Json::value_t::discarded) : value;
}

}  // namespace kelpa
