// The program's entry: single instance, the window with its page, set-up of the shared states,
// and the event loop until the program ends.
#pragma once

namespace kelpa::shell {

// Ends the process with the program's exit code; never returns.
[[noreturn]] void run(int argc, char** argv);

}  // namespace kelpa::shell
