#include "clean/clean_result.h"

#include <nlohmann/json.hpp>

namespace kelpa {

void to_json(Json& j, const CleanError& v) {
  j = Json{{"path", v.path}, {"error", v.error}};
  if (v.freed_bytes > 0) j["freedBytes"] = v.freed_bytes;
  if (v.changed_bytes > 0) j["changedBytes"] = v.changed_bytes;
}

void to_json(Json& j, const CleanResult& v) {
  j = Json{{"success", v.success},
           {"reclaimedBytes", v.reclaimed_bytes},
           {"trashedBytes", v.trashed_bytes},
           {"untouchedPaths", v.untouched_paths},
           {"errors", v.errors},
           {"gonePaths", v.gone_paths}};
  // Only when some folder was cleaned around: the answer of every other clean keeps its shape.
  if (!v.cleaned_around_paths.empty()) j["cleanedAroundPaths"] = v.cleaned_around_paths;
}

void to_json(Json& j, const CleanProgress& v) {
  j = Json{{"current", v.current}, {"total", v.total}, {"path", v.path}, {"bytesReclaimed", v.bytes_reclaimed}};
}

}  // namespace kelpa
