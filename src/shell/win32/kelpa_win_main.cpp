// kelpa.exe: a Windows GUI program without a console; the entry only hands its arguments to run.
#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/win32/wide.h"
#include "shell/win32/shell_app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> arguments;
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int i = 0; i < count; ++i) arguments.push_back(kelpa::platform::narrow(wide[i]));
    LocalFree(wide);
  }
  kelpa::shell::run(std::move(arguments));
}
