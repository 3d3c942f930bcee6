#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <set>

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

// The threads in background mode, by thread id. A thread leaves the set as it ends, under the same
// lock the raising holds, so an id is never raised once the system may give it to another thread.
// Never destroyed: a thread leaves it at its very end, after all it ran, which nothing may tie to
// the order the exit handlers destroy statics in.
struct BackgroundThreads {
  std::mutex lock;
  std::set<pid_t> ids;
};
BackgroundThreads& background_threads() {
  static auto* threads = new BackgroundThreads;
  return *threads;
}

struct BackgroundThread {
  pid_t id;
  explicit BackgroundThread(pid_t thread) : id(thread) {
    BackgroundThreads& threads = background_threads();
    std::lock_guard lock(threads.lock);
    threads.ids.insert(id);
  }
  ~BackgroundThread() {
    BackgroundThreads& threads = background_threads();
    std::lock_guard lock(threads.lock);
    threads.ids.erase(id);
  }
};

void set_normal_priority(pid_t thread) {
  sched_param param{};
  ::sched_setscheduler(thread, SCHED_OTHER, &param);
  ::syscall(SYS_ioprio_set, kIoprioWhoProcess, static_cast<int>(thread),
            (kIoprioClassBestEffort << kIoprioClassShift) | kIoprioNormalLevel);
}

}  // namespace

// Linux's nearest to Windows' background mode: the idle scheduling class (the CPU only when no
// other thread wants it) and the idle disk class, both for this thread alone (a thread id names
// one thread to these calls).
void enter_background_mode() {
  auto thread = static_cast<pid_t>(::syscall(SYS_gettid));
  sched_param param{};
  ::sched_setscheduler(thread, SCHED_IDLE, &param);
  ::syscall(SYS_ioprio_set, kIoprioWhoProcess, static_cast<int>(thread), kIoprioClassIdle << kIoprioClassShift);
  thread_local BackgroundThread registered(thread);
}

void leave_background_mode() { set_normal_priority(static_cast<pid_t>(::syscall(SYS_gettid))); }

void raise_background_threads() {
  BackgroundThreads& threads = background_threads();
  std::lock_guard lock(threads.lock);
  for (pid_t thread : threads.ids) set_normal_priority(thread);
}

}  // namespace kelpa::platform
