// Prints each argument it was started with on a line of its own, as UTF-8, as CommandLineToArgvW
// reads the command line, and exits with 1 when the C runtime's parser read it differently: the
// child-process tests compare the lines with what they asked to pass, under both rules at once.
#include <windows.h>

// After windows.h, whose types it uses.
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  int count = 0;
  wchar_t** shell = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!shell) return 2;
  bool same = count == argc;
  for (int i = 1; i < count; ++i) {
    std::printf("[%s]\n", utf8(shell[i]).c_str());
    same = same && std::wstring(shell[i]) == argv[i];
  }
  LocalFree(shell);
  return same ? 0 : 1;
}
