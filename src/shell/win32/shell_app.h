// kelpa.exe's entry: single instance, the window with its web view, set-up of the shared states and
// the tray, and the message loop until the program ends.
#pragma once

#include <string>
#include <vector>

namespace kelpa::shell {

// Ends the process with the program's exit code; never returns.
[[noreturn]] void run(std::vector<std::string> arguments);

}  // namespace kelpa::shell
