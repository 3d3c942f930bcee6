/*
 * Records each emitted event as its name and payload text under a mutex, and returns the payloads
 * of one event name, parsed again, in emit order.
 */
#include "support/fakes.h"

#include <nlohmann/json.hpp>

#include "scan/records.h"

namespace kelpa::testing {

void RecordingSink::emit(std::string_view event, const Json& payload) {
  std::lock_guard lock(mutex);
  events.emplace_back(std::string(event), to_json_text(payload));
}

std::vector<Json> RecordingSink::payloads(std::string_view event) {
  std::lock_guard lock(mutex);
  std::vector<Json> out;
  for (auto& [name, payload] : events) {
    if (name == event) out.push_back(Json::parse(payload));
  }
  return out;
}

}  // namespace kelpa::testing
