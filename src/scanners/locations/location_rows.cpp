/*
 * Turns the location and target tables into rows with real folders: each table row's base is
 * resolved from the environment or the home folder and joined with its relative text, and the
 * row's other fields are copied into owned strings and vectors, so the built rows do not depend on
 * the table's views.
 */
#include "scanners/locations/location_rows.h"

#include "base/win_path.h"
#include "platform/utf8.h"
#include "scan/path_helpers.h"

namespace kelpa {
namespace {

std::string android_sdk_folder(const platform::Environment& env, std::string_view home) {
  // ANDROID_HOME is tried before ANDROID_SDK_ROOT; a variable that is unset or blank falls through
  // to the next, and with neither the SDK is looked for under the home folder.
  for (const char* name : {"ANDROID_HOME", "ANDROID_SDK_ROOT"}) {
    auto value = env.var(name);
    if (value && !platform::is_blank(*value)) return *value;
  }
  return win_path::join(home, "AppData/Local/Android/Sdk");
}

}  // namespace

std::string location_path(const platform::Environment& env, std::string_view home, BaseFolder base,
                          std::string_view relative) {
  switch (base) {
    case BaseFolder::Home: return win_path::join(home, relative);
    case BaseFolder::Local: return local_appdata_path(env, home, relative);
    case BaseFolder::Roaming: return roaming_appdata_path(env, home, relative);
    case BaseFolder::Windir: return win_path::join(env.var("WINDIR").value_or("C:\\Windows"), relative);
    case BaseFolder::Sdk: return win_path::join(android_sdk_folder(env, home), relative);
  }
  // Reached only if base holds a value no case names; the row then gets an empty path.
  return {};
}

std::vector<CacheLocation> build_locations(const platform::Environment& env, std::string_view home,
                                           std::span<const LocationRow> table) {
  std::vector<CacheLocation> rows;
  // One row per table row, in table order, so an index into the table is also an index into the
  // result.
  rows.reserve(table.size());
  for (const auto& row : table) {
    rows.push_back({location_path(env, home, row.base, row.relative), std::string(row.name), row.reclaim, row.offer,
                    std::vector<std::string>(row.names.begin(), row.names.end())});
  }
  return rows;
}

std::vector<CacheTarget> build_targets(const platform::Environment& env, std::string_view home,
                                       std::span<const TargetRow> table) {
  std::vector<CacheTarget> rows;
  rows.reserve(table.size());
  for (const auto& row : table) {
    rows.push_back({location_path(env, home, row.base, row.relative), std::string(row.name), row.mode,
                    std::vector<std::string>(row.sub_paths.begin(), row.sub_paths.end())});
  }
  return rows;
}

}  // namespace kelpa
