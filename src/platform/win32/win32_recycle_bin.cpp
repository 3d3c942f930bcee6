#include <windows.h>
#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/recycle_bin_room.h"
#include "platform/win32/handles.h"
#include "platform/win32/shell_recycle.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_removal.h"

namespace kelpa::platform {
namespace {

// The shell deletes for good, without asking, what it cannot recycle: only fixed drives keep a
// Recycle Bin, so anything else is refused before the shell is asked.
bool has_recycle_bin(const std::wstring& volume) { return GetDriveTypeW(volume.c_str()) == DRIVE_FIXED; }

std::optional<DWORD> dword_value(HKEY root, const std::wstring& key, const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegGetValueW(root, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

// What Windows keeps of the bin of the drive at `volume` ("C:\\"): the policy that turns every
// bin off, and the drive's own settings under its volume GUID.
RecycleBinSettings bin_settings(const std::wstring& volume) {
  RecycleBinSettings settings;
  ULARGE_INTEGER total{};
  if (GetDiskFreeSpaceExW(volume.c_str(), nullptr, &total, nullptr)) settings.volume_bytes = total.QuadPart;
  const std::wstring policy = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    if (dword_value(root, policy, L"NoRecycleFiles").value_or(0) != 0) settings.recycling_off = true;
  }
  wchar_t name[MAX_PATH + 1];
  if (!GetVolumeNameForVolumeMountPointW(volume.c_str(), name, MAX_PATH + 1)) return settings;
  std::wstring guid(name);
  size_t open = guid.find(L'{'), close = guid.find(L'}');
  if (open == std::wstring::npos || close == std::wstring::npos || close < open) return settings;
  const std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\BitBucket\\Volume\\" +
                           guid.substr(open, close - open + 1);
  if (dword_value(HKEY_CURRENT_USER, key, L"NukeOnDelete").value_or(0) != 0) settings.recycling_off = true;
  if (auto capacity = dword_value(HKEY_CURRENT_USER, key, L"MaxCapacity")) settings.max_capacity_mb = *capacity;
  return settings;
}

// "\\\\?\\C:\\x" => "C:\\x", "\\\\?\\UNC\\srv\\x" => "\\\\srv\\x": the form the shell reads.
std::wstring without_prefix(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

// The path to hand the shell for the entry `exact` names. The shell takes no \\?\ path: it reads
// a path the way Win32 does, dropping every name's trailing dots and spaces ("dir.\\old.bin" would
// be "dir\\old.bin"), and stops at MAX_PATH. So the entry's path as written, or else its folder's
// short (8.3) form before its own name, which the bin then restores it under; either only when
// that reading opens the very entry held as `entry`, which `exact` names. Nothing when neither does.
// The held entry decides, not a reading of `exact`: where the system itself reads "dir." as "dir",
// both spellings would agree on the wrong file.
std::optional<std::wstring> shell_path(const std::wstring& exact, HANDLE entry) {
  std::wstring plain = without_prefix(exact);
  std::vector<std::wstring> candidates{plain};
  size_t cut = exact.find_last_of(L'\\');
  std::wstring folder = exact.substr(0, cut);
  DWORD needed = GetShortPathNameW(folder.c_str(), nullptr, 0);
  if (needed > 0) {
    std::vector<wchar_t> buffer(needed, L'\0');
    DWORD written = GetShortPathNameW(folder.c_str(), buffer.data(), needed);
    if (written > 0 && written < needed) {
      candidates.push_back(without_prefix(std::wstring(buffer.data(), written)) + exact.substr(cut));
    }
  }
  for (const auto& candidate : candidates) {
    if (candidate.size() < MAX_PATH && opens_entry(candidate, entry)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::optional<IoError> Win32RecycleBin::move_to(std::string_view path, uint64_t bytes) {
  const std::wstring exact = long_path(path);
  if (GetFileAttributesW(exact.c_str()) == INVALID_FILE_ATTRIBUTES) return io_error_from_code(GetLastError());
  Handle entry(open_entry(exact));
  if (!entry.valid()) return io_error_from_code(GetLastError());
  return move_held(path, entry.get(), bytes);
}

std::optional<IoError> Win32RecycleBin::move_held(std::string_view path, HANDLE entry, uint64_t bytes) {
  const std::wstring exact = long_path(path);
  if (lies_in_recycle_bin(path)) return io_failure(std::string(kInRecycleBinAlready));
  auto shell = shell_path(exact, entry);
  if (!shell) {
    return io_failure("its path is too long for the Recycle Bin, or Windows would read it as another file's");
  }
  // Asked with the plain form: the drive calls take a root such as "C:\\", never a \\?\ one.
  wchar_t volume[MAX_PATH + 1];
  if (!GetVolumePathNameW(shell->c_str(), volume, MAX_PATH + 1) || !has_recycle_bin(volume)) {
    return io_failure("this drive has no Recycle Bin");
  }
  if (auto refusal = recycle_bin_refusal(bin_settings(volume), bytes)) return io_failure(*refusal);

  return recycle_entry(*shell);
}

// Only S_OK counts: any other answer, S_FALSE included, leaves the counts unknown.
Expected<RecycleBinInfo, IoError> Win32RecycleBin::query() {
  SHQUERYRBINFO info{};
  info.cbSize = sizeof info;
  HRESULT hr = SHQueryRecycleBinW(nullptr, &info);
  if (hr != S_OK) return hresult_error(static_cast<uint32_t>(hr));
  RecycleBinInfo out;
  out.size = info.i64Size > 0 ? static_cast<uint64_t>(info.i64Size) : 0;
  out.items = info.i64NumItems > 0 ? static_cast<uint64_t>(info.i64NumItems) : 0;
  return out;
}

std::optional<IoError> Win32RecycleBin::empty() {
  HRESULT hr = SHEmptyRecycleBinW(nullptr, nullptr, SHERB_NOCONFIRMATION | SHERB_NOPROGRESSUI | SHERB_NOSOUND);
  if (hr == S_OK) return std::nullopt;
  return hresult_error(static_cast<uint32_t>(hr));
}

}  // namespace kelpa::platform
