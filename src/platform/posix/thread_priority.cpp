#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/thread_priority.h"

namespace kelpa::platform {
namespace {

// linux/ioprio.h: the idle I/O class, which gets the disk only when nobody else wants it.
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioClassIdle = 3;
// The best-effort class at its middle level, where a thread of normal priority is. Not "no class":
// that follows the scheduling class, which may still be the idle one.
constexpr int kIoprioClassBestEffort = 2;
constexpr int kIoprioNormalLevel = 4;
constexpr int kIoprioClassShift = 13;

}  // namespace

// Linux's nearest to Windows' background mode: the idle scheduling class (the CPU only when no
// other thread wants it) and the idle disk class, both for this thread alone (a thread id names
// one thread to these calls).
void enter_background_mode() {
  auto thread = static_cast<pid_t>(::syscall(SYS_gettid));
  sched_param param{};
  ::sched_setscheduler(thread, SCHED_IDLE, &param);
  ::syscall(SYS_ioprio_set, kIoprioWhoProcess, static_cast<int>(thread), kIoprioClassIdle << kIoprioClassShift);
}

void leave_background_mode() {
  auto thread = static_cast<pid_t>(::syscall(SYS_gettid));
  sched_param param{};
  ::sched_setscheduler(thread, SCHED_OTHER, &param);
  ::syscall(SYS_ioprio_set, kIoprioWhoProcess, static_cast<int>(thread),
            (kIoprioClassBestEffort << kIoprioClassShift) | kIoprioNormalLevel);
}

}  // namespace kelpa::platform
