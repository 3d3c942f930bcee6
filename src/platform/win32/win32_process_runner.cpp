#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <memory>
#include <thread>
#include <vector>

#include "base/win_path.h"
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

// What the readers of one child's two pipes share: the bytes read so far and the child's job.
struct Output {
  HANDLE job = nullptr;
  std::atomic<uint64_t> bytes{0};
  std::atomic<bool> flooded{false};
};

// Reads a pipe to its end, then says so. A program that prints without end is ended rather than
// read into memory without end.
void drain(HANDLE pipe, std::string& sink, HANDLE done, Output& output) {
  char buffer[8192];
  DWORD read = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    if (output.bytes.fetch_add(read) + read > kMaxProcessOutputBytes) {
      output.flooded.store(true);
      TerminateJobObject(output.job, 1);
      break;
    }
    sink.append(buffer, read);
  }
  SetEvent(done);
}

DWORD milliseconds_left(ULONGLONG deadline) {
  ULONGLONG now = GetTickCount64();
  return now >= deadline ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, INFINITE - 1));
}

// How long a child may outlive a raised stop flag: the waits look at the flag this often.
constexpr DWORD kStopCheckMs = 50;

bool raised(const std::atomic<bool>* stop) { return stop && stop->load(); }

// WaitForMultipleObjects until the deadline, looking at the stop flag meanwhile; true when the
// objects were signalled.
bool wait_until(const HANDLE* objects, DWORD count, ULONGLONG deadline, const std::atomic<bool>* stop) {
  for (;;) {
    DWORD left = milliseconds_left(deadline);
    DWORD slice = stop ? std::min(left, kStopCheckMs) : left;
    DWORD result = WaitForMultipleObjects(count, objects, TRUE, slice);
    if (result == WAIT_OBJECT_0) return true;
    if (result != WAIT_TIMEOUT || left == slice || raised(stop)) return false;
  }
}

struct OwnedHandle {
  HANDLE h = nullptr;
  ~OwnedHandle() { reset(); }
  void reset() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
  }
};

// Console tools write to a pipe in the OEM code page, so a path with a name outside ASCII only
// reads right through it.
std::string from_oem(std::string_view bytes) {
  if (bytes.empty()) return {};
  int size = static_cast<int>(bytes.size());
  int length = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), size, wide.data(), length);
  return narrow(wide);
}

bool begins_with_letters(std::wstring_view text, std::wstring_view prefix) {
  return text.size() >= prefix.size() &&
         CompareStringOrdinal(text.data(), static_cast<int>(prefix.size()), prefix.data(),
                              static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

// This program's environment block with the changes made: NUL after each variable, one more at the
// end. Names compare without regard to letter case, as Windows compares them.
std::wstring environment_block(const ChildEnvironment& environment) {
  std::vector<std::wstring> dropped;
  for (const auto& prefix : environment.dropped_prefixes) dropped.push_back(widen(prefix));
  std::vector<std::wstring> set_names;
  for (const auto& [name, value] : environment.set) set_names.push_back(widen(name) + L"=");
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; entry && *entry; entry += wcslen(entry) + 1) {
    std::wstring_view variable = entry;
    // "=C:=C:\dir" and the like: the working folder of each drive, which keeps its leading '='.
    size_t equals = variable.find(L'=', 1);
    std::wstring_view name = variable.substr(0, equals == std::wstring_view::npos ? variable.size() : equals + 1);
    bool drop = std::any_of(dropped.begin(), dropped.end(),
                            [&](const auto& p) { return begins_with_letters(name, p); }) ||
                std::any_of(set_names.begin(), set_names.end(),
                            [&](const auto& n) { return name.size() == n.size() && begins_with_letters(name, n); });
    if (drop) continue;
    block.append(variable);
    block.push_back(L'\0');
  }
  if (strings) FreeEnvironmentStringsW(strings);
  for (const auto& [name, value] : environment.set) {
    block += widen(name) + L"=" + widen(value);
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

}  // namespace

Expected<ProcessOutput, IoError> Win32ProcessRunner::run(std::string_view program, const std::vector<std::string>& args,
                                                         uint64_t timeout_ms) {
  return start(program, args, timeout_ms, nullptr);
}

Expected<ProcessOutput, IoError> Win32ProcessRunner::run_with_environment(std::string_view program,
                                                                          const std::vector<std::string>& args,
                                                                          uint64_t timeout_ms,
                                                                          const ChildEnvironment& environment) {
  std::wstring block = environment_block(environment);
  return start(program, args, timeout_ms, block.data());
}

Expected<ProcessOutput, IoError> Win32ProcessRunner::start(std::string_view program,
                                                           const std::vector<std::string>& args, uint64_t timeout_ms,
                                                           wchar_t* environment) {
  if (raised(stop_)) return io_failure(process_stopped_text());
  auto executable = program_on_path(widen(program));
  if (!executable) return io_error_from_code(ERROR_FILE_NOT_FOUND);
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  OwnedHandle out_read, out_write, err_read, err_write, nul;
  if (!CreatePipe(&out_read.h, &out_write.h, &inherit, 0) || !CreatePipe(&err_read.h, &err_write.h, &inherit, 0)) {
    return io_error_from_code(GetLastError());
  }
  SetHandleInformation(out_read.h, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read.h, HANDLE_FLAG_INHERIT, 0);
  nul.h = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

  std::wstring line;
  append_argument(line, *executable);
  for (const auto& arg : args) append_argument(line, widen(arg));
  // The child inherits these three handles and no others: runs started at once from other threads
  // also hold inheritable pipe ends for a moment, and a child that took one of them along would keep
  // that run's output open until it ended itself.
  std::vector<HANDLE> inherited = {out_write.h, err_write.h};
  if (nul.h != INVALID_HANDLE_VALUE) inherited.push_back(nul.h);
  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_memory(list_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &list_size)) return io_error_from_code(GetLastError());
  struct ListEnd {
    LPPROC_THREAD_ATTRIBUTE_LIST list;
    ~ListEnd() { DeleteProcThreadAttributeList(list); }
  } list_end{attributes};
  if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                 inherited.size() * sizeof(HANDLE), nullptr, nullptr)) {
    return io_error_from_code(GetLastError());
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nul.h;
  startup.StartupInfo.hStdOutput = out_write.h;
  startup.StartupInfo.hStdError = err_write.h;
  startup.lpAttributeList = attributes;
  // The child runs in a job of its own, so a time-out ends everything it started too; it starts
  // suspended until it is in the job, so nothing it starts can escape.
  OwnedHandle job;
  job.h = CreateJobObjectW(nullptr, nullptr);
  if (!job.h) return io_error_from_code(GetLastError());
  PROCESS_INFORMATION process{};
  DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT;
  if (!CreateProcessW(executable->c_str(), line.data(), nullptr, nullptr, TRUE, flags, environment, nullptr,
                      &startup.StartupInfo, &process)) {
    return io_error_from_code(GetLastError());
  }
  OwnedHandle child, main_thread;
  child.h = process.hProcess;
  main_thread.h = process.hThread;
  if (!AssignProcessToJobObject(job.h, child.h)) {
    auto failure = io_error_from_code(GetLastError());
    TerminateProcess(child.h, 1);
    return failure;
  }
  ResumeThread(main_thread.h);
  // Our copies of the write ends must go, or the readers never see the end of the output.
  out_write.reset();
  err_write.reset();

  ProcessOutput result;
  OwnedHandle out_done, err_done;
  out_done.h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  err_done.h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Output output;
  output.job = job.h;
  std::thread out_reader(drain, out_read.h, std::ref(result.out), out_done.h, std::ref(output));
  std::thread err_reader(drain, err_read.h, std::ref(result.err), err_done.h, std::ref(output));
  ULONGLONG deadline = GetTickCount64() + std::min<uint64_t>(timeout_ms, INFINITE - 1);
  // The output ends when the child and whatever it started have let go of the pipes.
  HANDLE ends[] = {out_done.h, err_done.h};
  bool finished = wait_until(&child.h, 1, deadline, stop_) && wait_until(ends, 2, deadline, stop_);
  if (!finished) TerminateJobObject(job.h, 1);
  out_reader.join();
  err_reader.join();
  if (output.flooded.load()) return io_failure(process_flood_text());
  if (!finished && raised(stop_)) return io_failure(process_stopped_text());
  if (!finished) return io_failure("did not end within " + std::to_string(timeout_ms) + " ms");
  DWORD code = 0;
  GetExitCodeProcess(child.h, &code);
  result.exit_code = static_cast<int>(code);
  return result;
}

std::unique_ptr<ProcessRunner> Win32ProcessRunner::stopped_by(const std::atomic<bool>& stop) {
  auto runner = std::make_unique<Win32ProcessRunner>(*this);
  runner->stop_ = &stop;
  return runner;
}

Expected<std::optional<std::string>, IoError> Win32ProcessRunner::find_program(std::string_view name,
                                                                               uint64_t timeout_ms) {
  wchar_t system[MAX_PATH];
  UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return io_error_from_code(GetLastError());
  std::string where = narrow(std::wstring_view(system, length)) + "\\where.exe";
  auto answer = run(where, {std::string(name)}, timeout_ms);
  if (!answer) return answer.error();
  if (answer->exit_code != 0) return std::optional<std::string>();
  // where lists every match, one per line, in the order the search path gives them. A bare name
  // would be searched for again, from the working folder first, so only a full path is taken.
  const std::string listing = from_oem(answer->out);
  std::string_view out = listing;
  while (!out.empty()) {
    size_t end = out.find_first_of("\r\n");
    std::string_view line = out.substr(0, end);
    if (win_path::is_absolute(line)) return std::optional<std::string>(std::string(line));
    out.remove_prefix(end == std::string_view::npos ? out.size() : end + 1);
  }
  return io_failure("where.exe named no file for " + std::string(name));
}

}  // namespace kelpa::platform
