/*
 * Manages per-user local data on Windows: it finds the local app data folder and creates a named
 * folder under it, along with any missing parents. It also reads, replaces and renames files, and
 * takes an exclusive lock on a file. replace_whole_file writes the bytes to a new temporary file
 * beside the target, flushes and closes it, then moves it over the target, deleting the temporary
 * file if any step fails. lock_file hands back a Win32FileLock that owns the open handle and
 * unlocks the file's first byte when destroyed.
 */
#include <windows.h>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include "base/win_path.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_removal.h"
#include "platform/win32/win32_services.h"

namespace kelpa::platform {
namespace {

bool is_folder(const std::wstring& wide) {
  DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder and whichever of its parents are missing; the failing call's code, if any.
std::optional<DWORD> create_folder(const std::string& path) {
  std::wstring wide = long_path(path);
  if (CreateDirectoryW(wide.c_str(), nullptr)) return std::nullopt;
  DWORD code = GetLastError();
  // A missing parent is created first, by recursion, and then this folder is tried again.
  if (code == ERROR_PATH_NOT_FOUND) {
    auto up = win_path::parent(path);
    // Recursion stops when there is no parent or the parent is not shorter, so it always ends at
    // the root.
    if (!up || up->size() >= path.size()) return code;
    if (auto failed = create_folder(std::string(*up))) return failed;
    if (CreateDirectoryW(wide.c_str(), nullptr)) return std::nullopt;
    code = GetLastError();
  }
  // An existing folder counts as success, but an existing file of that name does not.
  if (code == ERROR_ALREADY_EXISTS && is_folder(wide)) return std::nullopt;
  return code;
}

std::optional<std::string> local_app_data() {
  wchar_t* folder = nullptr;
  // KF_FLAG_CREATE makes the known folder if it is missing.
  HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &folder);
  std::optional<std::string> path;
  if (SUCCEEDED(hr) && folder) path = narrow(folder);
  // The returned buffer is freed on every path, whether or not the call succeeded.
  CoTaskMemFree(folder);
  return path;
}

bool write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // Each call writes at most 1 << 30 bytes so the size fits a DWORD. For example, 3 GiB takes
    // three calls.
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    // A call that writes zero bytes fails the whole write instead of looping forever.
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// A fresh file beside `path`; CREATE_NEW makes two writers racing for one name take turns.
HANDLE create_temp_beside(std::string_view path, std::wstring& temp) {
  // Names take the form "<path>.<pid>.<n>.tmp" with n = 0, 1, 2, …. The loop stops at the first
  // name not already taken, or at any error other than "exists".
  std::string stem = std::string(path) + "." + std::to_string(GetCurrentProcessId()) + ".";
  for (unsigned attempt = 0;; ++attempt) {
    temp = long_path(stem + std::to_string(attempt) + ".tmp");
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
}

class Win32FileLock final : public FileLock {
 public:
  explicit Win32FileLock(Handle file) : file_(std::move(file)) {}
  // Windows releases a closed handle's locks only when it gets to it: a waiting process could be
  // held up for no reason.
  ~Win32FileLock() override {
    OVERLAPPED at{};
    // This releases the same one-byte range at offset 0 that lock_file locked.
    UnlockFileEx(file_.get(), 0, 1, 0, &at);
  }
  Win32FileLock(const Win32FileLock&) = delete;
  Win32FileLock& operator=(const Win32FileLock&) = delete;

 private:
  Handle file_;
};

}  // namespace

Expected<std::string, IoError> Win32LocalData::folder(std::string_view identifier) const {
  auto base = local_app_data();
  if (!base) return io_failure("unknown path");
  std::string dir = win_path::join(*base, identifier);
  if (auto failed = create_folder(dir)) return io_error_from_code(*failed);
  return dir;
}

Expected<std::string, IoError> Win32LocalData::read_file(const std::string& path, size_t max_bytes) const {
  auto opened = open_file_for_reading(long_path(path));
  if (!opened) return opened.error();
  return read_whole(**opened, max_bytes);
}

std::optional<IoError> Win32LocalData::replace_file(const std::string& path, std::string_view bytes) const {
  return replace_whole_file(path, bytes);
}

std::optional<IoError> Win32LocalData::rename_file(const std::string& from, const std::string& to) const {
  // With MOVEFILE_WRITE_THROUGH, the call returns only once the move has reached the disk.
  DWORD move = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (!MoveFileExW(long_path(from).c_str(), long_path(to).c_str(), move)) return io_error_from_code(GetLastError());
  return std::nullopt;
}

Expected<std::unique_ptr<FileLock>, IoError> Win32LocalData::lock_file(const std::string& path) const {
  Handle file(CreateFileW(long_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) return io_error_from_code(GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) return io_error_from_code(GetLastError());
  // Because the file was opened with FILE_FLAG_OPEN_REPARSE_POINT, a link is judged as itself, not
  // its target. Links and folders are refused.
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
    return io_failure("not a regular file");
  }
  // Without FILE_FLAG_OVERLAPPED the call waits until the lock is had.
  OVERLAPPED at{};
  // One byte at offset 0 is locked exclusively.
  if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) return io_error_from_code(GetLastError());
  return std::unique_ptr<FileLock>(std::make_unique<Win32FileLock>(std::move(file)));
}

std::optional<IoError> replace_whole_file(std::string_view path, std::string_view bytes) {
  std::wstring temp;
  HANDLE file = create_temp_beside(path, temp);
  if (file == INVALID_HANDLE_VALUE) return io_error_from_code(GetLastError());
  bool written = write_all(file, bytes) && FlushFileBuffers(file);
  // The write or flush error code is saved before CloseHandle can overwrite it. A failed close
  // replaces it only when writing succeeded.
  DWORD code = GetLastError();
  if (!CloseHandle(file) && written) {
    written = false;
    code = GetLastError();
  }
  DWORD move = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (written && MoveFileExW(temp.c_str(), long_path(path).c_str(), move)) return std::nullopt;
  if (written) code = GetLastError();
  // On any failure the temporary file is removed, so the target is left as it was.
  DeleteFileW(temp.c_str());
  return io_error_from_code(code);
}

}  // namespace kelpa::platform
