// The calling thread's priority.
#pragma once

namespace kelpa::platform {

// Switches the calling thread to the system's background processing mode (lower CPU and disk
// priority) for the rest of its life; a refusal is ignored. On Linux: the idle scheduling class and
// the idle I/O class, for this thread alone.
void enter_background_mode();

// Back to normal priority from background mode, as far as the system lets a thread raise itself:
// on Linux the normal I/O class always, the normal scheduling class only with the right to raise
// it (CAP_SYS_NICE, or an RLIMIT_NICE of 20 or more); a refusal is ignored.
void leave_background_mode();

}  // namespace kelpa::platform
