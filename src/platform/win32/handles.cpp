/*
 * Helpers over a Windows HANDLE: FILETIME to Unix time, where an open file lies, opening an entry
 * itself, comparing two handles and reading metadata. final_path asks GetFinalPathNameByHandleW
 * first. When that call fails, it falls back to volume_path, which joins the handle's path within
 * its volume to the drive letter whose volume serial matches.
 */
#include "platform/win32/handles.h"

#include <vector>

#include "platform/win32/wide.h"
#include "platform/win32/win32_removal.h"

namespace kelpa::platform {
namespace {

// 100 ns ticks from 1601-01-01 to 1970-01-01.
constexpr uint64_t kUnixEpochTicks = 116444736000000000ULL;
// The longest path a name query can answer: 32,767 UTF-16 units.
constexpr DWORD kLongestNameBytes = 32768 * sizeof(wchar_t);

// The drive letter of the volume a handle lies on, found by the volume's serial number; "" when
// no drive letter names that volume.
std::wstring drive_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return {};
  DWORD drives = GetLogicalDrives();
  for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
    // Bit 0 of the mask stands for A, bit 1 for B and so on; letters that are not present are
    // skipped.
    if (!(drives & (1u << (letter - L'A')))) continue;
    const wchar_t root[] = {letter, L':', L'\\', L'\0'};
    DWORD serial = 0;
    if (GetVolumeInformationW(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0) &&
        serial == info.dwVolumeSerialNumber) {
      return {letter, L':'};
    }
  }
  return {};
}

// The second way to the same answer, for where the first one stops short (Wine answers nothing
// for a path past MAX_PATH): the path within its volume, at the size it needs, after the drive
// letter of that volume.
Expected<std::string, IoError> volume_path(HANDLE handle) {
  std::vector<unsigned char> buffer(sizeof(FILE_NAME_INFO) + kLongestNameBytes);
  auto* name = reinterpret_cast<FILE_NAME_INFO*>(buffer.data());
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, name, static_cast<DWORD>(buffer.size()))) {
    return io_error_from_code(GetLastError());
  }
  std::wstring drive = drive_of(handle);
  if (drive.empty()) return io_error_from_code(ERROR_PATH_NOT_FOUND);
  // FileNameLength counts bytes and the name has no terminator. FileName starts at the volume's
  // root, so \Users\x becomes C:\Users\x.
  return exact_name(drive + std::wstring(name->FileName, name->FileNameLength / sizeof(wchar_t)));
}

}  // namespace

uint64_t unix_seconds(const FILETIME& t) {
  uint64_t ticks = join_halves(t.dwHighDateTime, t.dwLowDateTime);
  // For example, kUnixEpochTicks + 15,000,000 ticks is 1.5 s and is answered as 1; a time at or
  // before 1970 gives 0.
  return ticks > kUnixEpochTicks ? (ticks - kUnixEpochTicks) / 10'000'000 : 0;
}

uint64_t unix_ns(const FILETIME& t) {
  uint64_t ticks = join_halves(t.dwHighDateTime, t.dwLowDateTime);
  return ticks > kUnixEpochTicks ? (ticks - kUnixEpochTicks) * 100 : 0;
}

Expected<std::string, IoError> final_path(HANDLE handle) {
  constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  // With no buffer, the call answers the length needed, terminator included.
  DWORD needed = GetFinalPathNameByHandleW(handle, nullptr, 0, kFlags);
  if (needed == 0) return volume_path(handle);
  std::vector<wchar_t> buffer(needed + 1, L'\0');
  DWORD written = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), kFlags);
  // A result as long as the buffer or longer means the buffer was too small by then, so the
  // fallback answers instead.
  if (written == 0 || written >= buffer.size()) return volume_path(handle);
  std::wstring path(buffer.data(), written);
  // \\?\UNC\server\share becomes \\server\share: substr(8) drops the prefix, and the two leading
  // backslashes are put back.
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return exact_name(L"\\\\" + path.substr(8));
  if (path.rfind(L"\\\\?\\", 0) == 0) path = path.substr(4);
  // Whatever is left without a colon after a drive letter lies on no drive letter.
  if (path.size() < 2 || path[1] != L':') return io_error_from_code(ERROR_PATH_NOT_FOUND);
  return exact_name(path);
}

Handle open_entry(const std::wstring& path) {
  // Read-attributes access and full sharing keep the open from blocking others. Backup semantics
  // lets it open folders, and opening the reparse point keeps a link from being followed.
  return Handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                            nullptr));
}

bool same_file(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  // A volume serial plus a file index names one file; if either query fails, the answer is false.
  return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

bool opens_entry(const std::wstring& path, HANDLE entry) {
  Handle opened(open_entry(path));
  return opened.valid() && same_file(opened.get(), entry);
}

Expected<FileMeta, IoError> meta_from_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return io_error_from_code(GetLastError());
  FileMeta meta;
  meta.attributes = info.dwFileAttributes;
  meta.length = join_halves(info.nFileSizeHigh, info.nFileSizeLow);
  meta.atime = unix_seconds(info.ftLastAccessTime);
  meta.mtime = unix_seconds(info.ftLastWriteTime);
  meta.mtime_ns = unix_ns(info.ftLastWriteTime);
  // The link count is set only for files, not for folders.
  if (!(meta.attributes & FILE_ATTRIBUTE_DIRECTORY)) meta.links = info.nNumberOfLinks;
  if (meta.attributes & kAttrReparsePoint) {
    FILE_ATTRIBUTE_TAG_INFO tag;
    // When the query fails, the tag stays as FileMeta leaves it.
    if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) meta.reparse_tag = tag.ReparseTag;
  }
  return meta;
}

}  // namespace kelpa::platform
