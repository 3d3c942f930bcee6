#include "shell/win32/single_instance.h"

#include "shell/win32/window_messages.h"

namespace kelpa::shell {
namespace {

// The running instance takes the mutex before it creates its window: a start in between waits
// this long for the window to appear.
constexpr int kWindowWaits = 100;
constexpr DWORD kWindowWaitMs = 50;

}  // namespace

bool SingleInstance::acquire() {
  mutex_ = CreateMutexW(nullptr, FALSE, kInstanceMutex);
  if (mutex_ && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex_);
    mutex_ = nullptr;
    return false;
  }
  return true;
}

void SingleInstance::release() {
  if (mutex_) CloseHandle(mutex_);
  mutex_ = nullptr;
}

void hand_over_to_running_instance() {
  for (int attempt = 0; attempt < kWindowWaits; ++attempt) {
    if (HWND window = FindWindowW(kWindowClass, nullptr)) {
      DWORD process = 0;
      GetWindowThreadProcessId(window, &process);
      AllowSetForegroundWindow(process);
      PostMessageW(window, kShowRequestMessage, 0, 0);
      return;
    }
    Sleep(kWindowWaitMs);
  }
}

}  // namespace kelpa::shell
