#include "platform/win32/setup_installer.h"

#include <windows.h>

#include <filesystem>
#include <fstream>

#include "platform/staging_folder.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide.h"

namespace kelpa::platform {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kInstallTimeoutMs = 300'000;

// A fresh folder in the user's temp folder.
fs::path make_staging() {
  wchar_t temp[MAX_PATH + 1];
  wchar_t unique[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH || !GetTempFileNameW(temp, L"kup", 0, unique)) return {};
  // The name was reserved as a file; a folder takes its place.
  DeleteFileW(unique);
  return CreateDirectoryW(unique, nullptr) ? fs::path(unique) : fs::path();
}

IoError system_failure(const std::string& what) {
  return io_failure(what + ": error " + std::to_string(GetLastError()));
}

// Runs the installer and waits for it; its exit code, or the error when it could not run or end.
Expected<DWORD, IoError> run_silently(const fs::path& setup, const fs::path& folder) {
  // NSIS reads /D= whole to the end of the line, unquoted, and it must come last.
  std::wstring command_line = L"\"" + setup.wstring() + L"\" /S /update /D=" + folder.wstring();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(setup.c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &process)) {
    return system_failure("the installer could not be started");
  }
  CloseHandle(process.hThread);
  Handle installer(process.hProcess);
  if (WaitForSingleObject(installer.get(), kInstallTimeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(installer.get(), 1);
    WaitForSingleObject(installer.get(), INFINITE);
    return io_failure("the installer did not finish in time");
  }
  DWORD code = 1;
  if (!GetExitCodeProcess(installer.get(), &code)) return system_failure("the installer's result is unknown");
  return code;
}

}  // namespace

std::optional<IoError> SetupInstaller::install(std::string_view package) {
  fs::path program(widen(program_));
  if (program_.empty() || !program.has_parent_path()) return io_failure("the program's own file is not known");
  StagingFolder staging(make_staging());
  if (staging.path().empty()) return system_failure("no temp folder could be made for the installer");
  fs::path setup = staging.path() / L"kelpa-setup.exe";
  {
    std::ofstream out(setup, std::ios::binary);
    out.write(package.data(), static_cast<std::streamsize>(package.size()));
    if (!out.flush()) return io_failure("the installer could not be written to the temp folder");
  }
  fs::path aside = program;
  aside += L".old";
  // What an earlier update moved aside has ended by now.
  DeleteFileW(aside.c_str());
  bool moved = MoveFileExW(program.c_str(), aside.c_str(), 0);
  if (!moved && GetLastError() != ERROR_FILE_NOT_FOUND) return system_failure("the program could not be moved aside");
  auto ran = run_silently(setup, program.parent_path());
  std::optional<IoError> failed;
  if (!ran) {
    failed = ran.error();
  } else if (*ran != 0) {
    failed = io_failure("the installer failed with exit code " + std::to_string(*ran));
  } else if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
    failed = io_failure("the installer left no program behind");
  }
  if (!failed) {
    // Fails while the old program still runs; the next update removes it then.
    DeleteFileW(aside.c_str());
    return std::nullopt;
  }
  if (moved && !MoveFileExW(aside.c_str(), program.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return io_failure(failed->description + "; the old program is kept as " + narrow(aside.wstring()));
  }
  return failed;
}

}  // namespace kelpa::platform
