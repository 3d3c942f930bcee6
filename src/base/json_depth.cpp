#include "base/json_depth.h"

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

Json parse_json_or_discard(std::string_view text) {
  bool too_deep = false;
  Json value = parse_json_within_depth(text, kMaxJsonDepth, too_deep);
  return too_deep ? Json(Json::value_t::discarded) : value;
}

}  // namespace kelpa
