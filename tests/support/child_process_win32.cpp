/*
 * Runs a child program on Windows with two pipes and its own environment block. The constructor
 * builds the block from the current environment plus the changes, finds the program beside the
 * test program when it is named without a folder, and starts it with the child's pipe ends as its
 * standard input and output. The parent keeps the other ends as in_ and out_. close() releases a
 * handle and nulls it, so closing a second time does nothing. wait, close_input and the destructor
 * rely on this.
 */
#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/win32/wide.h"
#include "support/child_process.h"

namespace kelpa::testing {
namespace {

using platform::widen;

// Environment names are compared without regard to case on Windows.
bool same_name(std::wstring_view a, std::wstring_view b) {
  // The final TRUE makes the comparison ignore case, so "Path" matches "PATH".
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// "NAME=value"; the hidden per-drive entries ("=C:=C:\x") keep their leading '='.
std::wstring_view name_of(std::wstring_view entry) { return entry.substr(0, entry.find(L'=', 1)); }

// Each change removes every entry with that name, whatever its case; a value then adds one new
// entry. For example, {"PATH": nullopt} drops "Path=...", and {"X": "1"} replaces any "x=..." with
// "X=1". The result is sorted ignoring case and written as NUL-terminated entries.
std::wstring environment_block(const EnvChanges& changes) {
  std::vector<std::wstring> entries;
  wchar_t* current = GetEnvironmentStringsW();
  for (const wchar_t* p = current; *p; p += wcslen(p) + 1) entries.emplace_back(p);
  FreeEnvironmentStringsW(current);
  for (const auto& [name, value] : changes) {
    std::wstring wide_name = widen(name);
    std::erase_if(entries, [&](const std::wstring& e) { return same_name(name_of(e), wide_name); });
    if (value) entries.push_back(wide_name + L"=" + widen(*value));
  }
  std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const auto& e : entries) block += e + L'\0';
  // A second NUL ends the block, e.g. "A=1\0B=2\0\0".
  block += L'\0';
  return block;
}

// A name containing '\' or '/' is used as given.
std::wstring beside_this_program(const std::wstring& program) {
  if (program.find_first_of(L"\\/") != std::wstring::npos) return program;
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    // GetModuleFileNameW cuts the path short and returns the buffer size when the buffer is too
    // small. A result below the size means the whole path fit; otherwise the buffer doubles and
    // the call is tried again.
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);
  }
  // The folder is kept up to and including the last separator. For example, "C:\t\tests.exe" and
  // "kelpa.exe" give "C:\t\kelpa.exe".
  return self.substr(0, self.find_last_of(L"\\/") + 1) + program;
}

void close(void*& handle) {
  if (handle) CloseHandle(handle);
  handle = nullptr;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const EnvChanges& env) {
  // Both pipes are created inheritable; the parent's ends are then made non-inheritable.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE child_in, parent_in, parent_out, child_out;
  if (!CreatePipe(&child_in, &parent_in, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
  if (!CreatePipe(&parent_out, &child_out, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
  // Only the child's ends may be inherited, or the child would hold its own input open.
  SetHandleInformation(parent_in, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(parent_out, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = child_in;
  startup.hStdOutput = child_out;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  std::wstring path = beside_this_program(widen(program));
  // The quotes keep a path that contains spaces as one argument.
  std::wstring command_line = L"\"" + path + L"\"";
  std::wstring block = environment_block(env);
  PROCESS_INFORMATION info{};
  BOOL started = CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(), nullptr, &startup, &info);
  // The parent drops its copies of the child's ends so that reads see end of output when the child
  // exits. This happens before any throw, so a failed start still closes them.
  CloseHandle(child_in);
  CloseHandle(child_out);
  in_ = parent_in;
  out_ = parent_out;
  if (!started) throw std::runtime_error("CreateProcessW failed for " + program);
  CloseHandle(info.hThread);
  process_ = info.hProcess;
}

ChildProcess::~ChildProcess() {
  close_input();
  close(out_);
  if (process_) {
    // A zero timeout that reports WAIT_TIMEOUT means the child is still running.
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_, 1);
      WaitForSingleObject(process_, INFINITE);
    }
    close(process_);
  }
}

bool ChildProcess::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(in_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) || written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

void ChildProcess::close_input() { close(in_); }

size_t ChildProcess::read_some(char* buffer, size_t size) {
  DWORD n = 0;
  // After the child exits, the pipe's write end is closed and ReadFile fails. That failure reads
  // as the end of output (0).
  if (!ReadFile(out_, buffer, static_cast<DWORD>(size), &n, nullptr)) return 0;
  return n;
}

int ChildProcess::wait() {
  WaitForSingleObject(process_, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  close(process_);
  return static_cast<int>(code);
}

}  // namespace kelpa::testing
#endif
