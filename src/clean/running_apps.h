// check_running_apps: which of the given item display names belong to an app running right now.
//   ["Google Chrome", "Google Chrome", "Slack"] with only chrome.exe running => ["Google Chrome"]
#pragma once

#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/processes.h"

namespace kelpa {

// Each running name once, in the order of first appearance; names the table lacks never count.
std::vector<std::string> check_running_apps(platform::ProcessRunner& processes, const platform::Environment& env,
                                            const std::vector<std::string>& names);

}  // namespace kelpa
