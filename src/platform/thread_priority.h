// The calling thread's priority.
#pragma once

namespace kelpa::platform {

// Switches the calling thread to the system's background processing mode (lower CPU and disk
// priority) for the rest of its life; a refusal is ignored. On Linux: the idle scheduling class and
// the idle I/O class, for this thread alone.
void enter_background_mode();

}  // namespace kelpa::platform
