#include <nlohmann/json.hpp>

#include "explorer/explore_result.h"

namespace kelpa {

void to_json(Json& j, const ExploreResult& v) {
  j = Json::object();
  j["path"] = v.path;
  j["entries"] = v.entries;
  j["isRoot"] = v.is_root;
  j["fromCache"] = v.from_cache;
  // Only said when it happened, as a scan's answer does.
  if (v.unshown_names) j["unshownNames"] = true;
}

}  // namespace kelpa
