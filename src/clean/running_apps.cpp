/*
 * Answers which of the given item names have an app running now. Each name is looked up by display
 * name in the app process table, and that row's process names are tested against one set of
 * running process names taken once up front. Repeated names and names without a row are skipped,
 * so the answer keeps the order of first appearance.
 */
#include "clean/running_apps.h"

#include <algorithm>
#include <unordered_set>

#include "clean/app_process_table.h"
#include "scanners/apps/process_names.h"

namespace kelpa {
namespace {

const AppProcesses* row_for(const std::string& name) {
  if (name.empty()) return nullptr;  // empty texts are the table's unused slots
  for (const auto& row : app_process_table()) {
    if (std::find(row.display_names.begin(), row.display_names.end(), name) != row.display_names.end()) return &row;
  }
  return nullptr;
}

}  // namespace

std::vector<std::string> check_running_apps(platform::ProcessRunner& processes, const platform::Environment& env,
                                            const std::vector<std::string>& names) {
  auto running = running_process_names(processes, env);
  std::vector<std::string> answer;
  std::unordered_set<std::string> seen;
  for (const auto& name : names) {
    // insert reports false for a name already seen, so a name given twice is judged and answered
    // only once.
    if (!seen.insert(name).second) continue;
    const AppProcesses* row = row_for(name);
    if (!row) continue;
    bool is_running = std::any_of(row->process_names.begin(), row->process_names.end(),
                                  [&](std::string_view p) { return !p.empty() && running.count(std::string(p)); });
    if (is_running) answer.push_back(name);
  }
  return answer;
}

}  // namespace kelpa
