// HostPlatform: everything a process on this host needs, built from its environment. Each host
// layer defines it with the same shape: a default constructor and platform().
#pragma once

#ifdef _WIN32
#include "platform/win32/win32_platform.h"
#else
#include "platform/posix/posix_platform.h"
#endif
