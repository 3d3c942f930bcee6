#include "base/json_depth.h"

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kelpa {

Json parse_json_within_depth(std::string_view text, int max_depth, bool& too_deep) {
  auto limit = [&too_deep, max_depth](int depth, Json::parse_event_t event, Json&) {
    bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (opens && depth >= max_depth) {
      too_deep = true;
      return false;
    }
    return true;
  };
  return Json::parse(text.begin(), text.end(), limit, false);
}

Json parse_json_without_duplicates(std::string_view text, int max_depth, bool& too_deep, bool& duplicate) {
  // One set of keys per object that is open while the parser descends.
  std::vector<std::set<std::string>> open_objects;
  auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (opens && depth >= max_depth) {
      too_deep = true;
      return false;
    }
    switch (event) {
      case Json::parse_event_t::object_start: open_objects.emplace_back(); break;
      case Json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second) duplicate = true;
        break;
      default: break;
    }
    return true;
  };
  Json value = Json::parse(text.begin(), text.end(), watch, false);
  if (too_deep || duplicate) return Json(Json::value_t::discarded);
  return value;
}

Json parse_json_or_discard(std::string_view text) {
  bool too_deep = false;
  Json value = parse_json_within_depth(text, kMaxJsonDepth, too_deep);
  return too_deep ? Json(Json::value_t::discarded) : value;
}

}  // namespace kelpa
