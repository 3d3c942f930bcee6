#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

#include "base/win_path.h"
#include "platform/win32/handles.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_removal.h"

namespace kelpa::platform {
namespace {

// Opens for reading metadata only, which works on folders too and on files others hold open.
HANDLE open_for_metadata(const std::wstring& path, bool follow_links) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, flags, nullptr);
}

IoError last_error() { return io_error_from_code(GetLastError()); }

// A reparse point whose data is not one of the link layouts.
IoError not_a_link() { return io_error_from_code(ERROR_NOT_A_REPARSE_POINT); }

// The reparse data layouts of symbolic links and mount points (junctions): a tag, then the offsets
// and lengths in bytes of two names in the path buffer that follows.
struct ReparseHeader {
  uint32_t tag;
  uint16_t data_length;
  uint16_t reserved;
};
struct ReparseNames {
  uint16_t substitute_offset;
  uint16_t substitute_length;
  uint16_t print_offset;
  uint16_t print_length;
};
constexpr size_t kSymlinkFlagsSize = 4;

std::optional<std::wstring> name_in(const std::vector<char>& data, size_t buffer_start, uint16_t offset,
                                    uint16_t length) {
  size_t begin = buffer_start + offset;
  if (begin + length > data.size() || length % 2 != 0) return std::nullopt;
  std::wstring name(length / 2, L'\0');
  std::memcpy(name.data(), data.data() + begin, length);
  return name;
}

// "\??\C:\x" => "C:\x" and "\??\UNC\srv\share" => "\\srv\share": the NT names links store.
std::wstring win32_name(std::wstring name) {
  if (name.rfind(L"\\??\\UNC\\", 0) == 0) return L"\\\\" + name.substr(8);
  if (name.rfind(L"\\??\\", 0) == 0) return name.substr(4);
  return name;
}

// The reparse tag of a reparse point the listing told without one. Windows lists every reparse
// point with its tag; Wine lists a host's symbolic link as a folder or file with a reparse point and
// no tag, and opened it is the folder or file it leads to. A tag still untold is taken for a
// symbolic link's, so the entry is measured as itself and never walked through.
uint32_t untold_tag(const std::wstring& path) {
  Handle entry(open_for_metadata(path, false));
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (entry.valid() && GetFileInformationByHandleEx(entry.get(), FileAttributeTagInfo, &tag, sizeof tag) &&
      (tag.FileAttributes & kAttrReparsePoint) && tag.ReparseTag != 0) {
    return tag.ReparseTag;
  }
  return kReparseTagSymlink;
}

}  // namespace

std::optional<IoError> Win32FileSystem::list_dir(std::string_view path,
                                                 const std::function<void(const DirEntry&)>& visit) const {
  std::wstring pattern = long_path(win_path::join(path, "*"));
  WIN32_FIND_DATAW data;
  HANDLE found = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                  FIND_FIRST_EX_LARGE_FETCH);
  if (found == INVALID_HANDLE_VALUE) {
    // A drive root has no "." entry, so an empty one finds nothing at all.
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return io_error_from_code(error);
    auto meta = metadata(path, true);
    if (!meta) return meta.error();
    if (!meta->is_directory()) return io_error_from_code(ERROR_DIRECTORY);
    return std::nullopt;
  }
  DirEntry entry;
  do {
    const wchar_t* name = data.cFileName;
    if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
    entry.name = exact_name(name);
    entry.attributes = data.dwFileAttributes;
    entry.reparse_tag = (data.dwFileAttributes & kAttrReparsePoint) ? data.dwReserved0 : 0;
    if ((entry.attributes & kAttrReparsePoint) && entry.reparse_tag == 0) {
      entry.reparse_tag = untold_tag(long_path(win_path::join(path, entry.name)));
    }
    entry.length = join_halves(data.nFileSizeHigh, data.nFileSizeLow);
    entry.atime = unix_seconds(data.ftLastAccessTime);
    entry.mtime = unix_seconds(data.ftLastWriteTime);
    entry.mtime_ns = unix_ns(data.ftLastWriteTime);
    visit(entry);
  } while (FindNextFileW(found, &data));
  FindClose(found);
  return std::nullopt;
}

Expected<FileMeta, IoError> Win32FileSystem::metadata(std::string_view path, bool follow_links) const {
  std::wstring wide = long_path(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return last_error();
  if (!(data.dwFileAttributes & kAttrReparsePoint)) {
    FileMeta meta;
    meta.attributes = data.dwFileAttributes;
    meta.length = join_halves(data.nFileSizeHigh, data.nFileSizeLow);
    meta.atime = unix_seconds(data.ftLastAccessTime);
    meta.mtime = unix_seconds(data.ftLastWriteTime);
    meta.mtime_ns = unix_ns(data.ftLastWriteTime);
    return meta;
  }
  // Only a reparse point needs the handle: for its tag, or for what it leads to.
  Handle h(open_for_metadata(wide, follow_links));
  if (!h.valid()) return last_error();
  return meta_from_handle(h.get());
}

Expected<uint64_t, IoError> Win32FileSystem::compressed_size(std::string_view path) const {
  std::wstring wide = long_path(path);
  DWORD high = 0;
  SetLastError(ERROR_SUCCESS);
  DWORD low = GetCompressedFileSizeW(wide.c_str(), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) return last_error();
  return join_halves(high, low);
}

Expected<std::string, IoError> Win32FileSystem::read_link(std::string_view path) const {
  Handle h(open_for_metadata(long_path(path), false));
  if (!h.valid()) return last_error();
  std::vector<char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD bytes = 0;
  if (!DeviceIoControl(h.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(), static_cast<DWORD>(data.size()),
                       &bytes, nullptr)) {
    return last_error();
  }
  data.resize(bytes);
  ReparseHeader header;
  ReparseNames names;
  if (data.size() < sizeof header + sizeof names) return not_a_link();
  std::memcpy(&header, data.data(), sizeof header);
  std::memcpy(&names, data.data() + sizeof header, sizeof names);
  size_t buffer_start = sizeof header + sizeof names;
  if (header.tag == kReparseTagSymlink) buffer_start += kSymlinkFlagsSize;
  else if (header.tag != kReparseTagMountPoint) return not_a_link();

  auto print = name_in(data, buffer_start, names.print_offset, names.print_length);
  if (print && !print->empty()) return exact_name(*print);
  auto substitute = name_in(data, buffer_start, names.substitute_offset, names.substitute_length);
  if (!substitute) return not_a_link();
  return exact_name(win32_name(*substitute));
}

Expected<bool, IoError> Win32FileSystem::path_exists(std::string_view path) const {
  // Opened rather than asked for attributes, so a link whose target is gone counts as gone.
  Handle opened(open_for_metadata(long_path(path), true));
  if (opened.valid()) return true;
  DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
  return io_error_from_code(error);
}

Expected<std::string, IoError> Win32FileSystem::real_location(std::string_view path) const {
  Handle opened(open_for_metadata(long_path(path), true));
  if (!opened.valid()) return last_error();
  return final_path(opened.get());
}

DriveType Win32FileSystem::drive_type(std::string_view root) const {
  return static_cast<DriveType>(GetDriveTypeW(widen(root).c_str()));
}

Expected<FileId, IoError> Win32FileSystem::file_id(std::string_view path) const {
  Handle h(open_for_metadata(long_path(path), true));
  if (!h.valid()) return last_error();
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h.get(), &info)) return last_error();
  return FileId{info.dwVolumeSerialNumber, join_halves(info.nFileIndexHigh, info.nFileIndexLow)};
}

}  // namespace kelpa::platform
