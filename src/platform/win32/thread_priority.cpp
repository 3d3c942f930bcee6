#include <windows.h>

#include "platform/platform.h"

namespace kelpa::platform {

void enter_background_mode() { SetThreadPriority(GetCurrentThread(), THREAD_MODE_BACKGROUND_BEGIN); }

}  // namespace kelpa::platform
