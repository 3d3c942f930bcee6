/*
 * Serialises disk status and volume rows for the page under camelCase keys; assigning an empty
 * object first replaces whatever j held.
 */
#include "volumes/volumes.h"

#include <nlohmann/json.hpp>

namespace kelpa {

void to_json(Json& j, const DiskStatus& s) {
  j = Json::object();
  j["total"] = s.total;
  j["free"] = s.free;
  j["used"] = s.used;
  j["percentageUsed"] = s.percentage_used;
  j["purgeable"] = s.purgeable;
}

void to_json(Json& j, const Volume& v) {
  j = Json::object();
  j["path"] = v.path;
  j["name"] = v.name;
  j["isStartup"] = v.is_startup;
  j["isExternal"] = v.is_external;
  j["total"] = v.total;
  j["free"] = v.free;
  j["selected"] = v.selected;
}

}  // namespace kelpa
