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

// Raises every thread of this process that is in background mode back to normal priority, from
// any thread, as far as the system lets it: on quitting, so a thread told to stop is not left
// waiting for an idle CPU before it can even see that. Linux only: Windows ends a thread's
// background mode only from the thread itself, and its scheduler never starves a thread for long.
void raise_background_threads();

}  // namespace kelpa::platform
