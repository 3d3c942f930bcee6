/*
 * Writes a PrescanStatus as a JSON object, each field under its name in camel case.
 */
#include <nlohmann/json.hpp>

#include "prescan/prescan_state.h"

namespace kelpa {

void to_json(Json& j, const PrescanStatus& v) {
  // Replaces whatever j held, so no key from an earlier value remains.
  j = Json::object();
  j["enabled"] = v.enabled;
  j["active"] = v.active;
  j["indexedDirs"] = v.indexed_dirs;
  j["lastRunAt"] = v.last_run_at;
  j["currentPath"] = v.current_path;
}

}  // namespace kelpa
