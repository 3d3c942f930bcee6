// What only Wine tells a test on the Windows build: the host's own name of a Windows path.
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#include <string>

namespace kelpa::testing {

// The host's name of a path under Wine (wine_get_unix_file_name), such as the folder a test hands
// Wine's Recycle Bin as XDG_DATA_HOME; "" on Windows itself.
inline std::string wine_host_name(const std::filesystem::path& p) {
  using UnixName = char*(__cdecl*)(const wchar_t*);
  auto to_unix = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* name = to_unix ? to_unix(p.c_str()) : nullptr;
  if (!name) return "";
  std::string out(name);
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

}  // namespace kelpa::testing
#endif
