#include <windows.h>

#include <thread>

#include "platform/win32/wide.h"
#include "platform/win32/win32_program_search.h"
#include "platform/win32/win32_removal.h"

namespace kelpa::platform {
namespace {

// Quotes one argument so that CommandLineToArgvW and the C runtime give it back unchanged:
// backslashes double only before a quote, quotes are escaped, the whole is wrapped when needed.
void append_argument(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line.push_back(L' ');
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line.push_back(L'"');
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line.push_back(c);
  }
  line.append(backslashes * 2, L'\\');
  line.push_back(L'"');
}

void drain(HANDLE pipe, std::string& sink) {
  char buffer[8192];
  DWORD read = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) sink.append(buffer, read);
}

struct OwnedHandle {
  HANDLE h = nullptr;
  ~OwnedHandle() { reset(); }
  void reset() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
  }
};

}  // namespace

std::optional<ProcessOutput> Win32ProcessRunner::run(std::string_view program, const std::vector<std::string>& args,
                                                     uint64_t timeout_ms) {
  auto executable = find_program(widen(program));
  if (!executable) return std::nullopt;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle out_read, out_write, err_read, err_write, nul;
  if (!CreatePipe(&out_read.h, &out_write.h, &inherit, 0) || !CreatePipe(&err_read.h, &err_write.h, &inherit, 0)) {
    return std::nullopt;
  }
  SetHandleInformation(out_read.h, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read.h, HANDLE_FLAG_INHERIT, 0);
  nul.h = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

  std::wstring line;
  append_argument(line, *executable);
  for (const auto& arg : args) append_argument(line, widen(arg));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul.h;
  startup.hStdOutput = out_write.h;
  startup.hStdError = err_write.h;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(executable->c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                      &process)) {
    return std::nullopt;
  }
  CloseHandle(process.hThread);
  // Our copies of the write ends must go, or the readers never see the end of the output.
  out_write.reset();
  err_write.reset();

  ProcessOutput result;
  std::thread out_reader(drain, out_read.h, std::ref(result.out));
  std::thread err_reader(drain, err_read.h, std::ref(result.err));
  DWORD wait = WaitForSingleObject(process.hProcess, timeout_ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(timeout_ms));
  bool finished = wait == WAIT_OBJECT_0;
  if (!finished) TerminateProcess(process.hProcess, 1);
  out_reader.join();
  err_reader.join();
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  if (!finished) return std::nullopt;
  result.exit_code = static_cast<int>(code);
  return result;
}

}  // namespace kelpa::platform
