/*
 * Puts the calling thread into, and takes it out of, the system's background mode, which lowers
 * its CPU and I/O priority.
 */
#include <windows.h>

#include "platform/thread_priority.h"

namespace kelpa::platform {

void enter_background_mode() { SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN); }

void leave_background_mode() { SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_END); }

void raise_background_threads() {}

}  // namespace kelpa::platform
