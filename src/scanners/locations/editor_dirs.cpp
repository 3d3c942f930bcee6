/*
 * Pairs each EDITOR_DIRS name, in order, with that name's folder under roaming application data.
 */
#include "scanners/locations/editor_dirs.h"

#include "scan/path_helpers.h"

namespace kelpa {

std::vector<EditorRow> editor_profile_rows(const platform::Environment& env, std::string_view home) {
  std::vector<EditorRow> rows;
  for (auto name : EDITOR_DIRS) rows.push_back({std::string(name), roaming_appdata_path(env, home, name)});
  return rows;
}

}  // namespace kelpa
