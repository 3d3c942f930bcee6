#include "shell/win32/desktop_services.h"

#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "platform/win32/wide.h"

namespace kelpa::shell {

bool Win32Desktop::open_with_default_handler(const std::string& url) {
  auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", platform::widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

// The new start must find no running instance, so the mutex goes first; it is taken back when the
// start fails.
std::string Win32Desktop::restart() {
  std::wstring program(MAX_PATH, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
  if (length == 0 || length >= program.size()) return "Could not restart: the program's own path is unknown";
  program.resize(length);
  std::wstring command_line = GetCommandLineW();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  instance_.release();
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    DWORD error = GetLastError();
    instance_.acquire();
    return "Could not restart: error " + std::to_string(error);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (before_exit_) before_exit_();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace kelpa::shell
