// What only Wine tells a test on the Windows build: the host's own name of a Windows path, and
// the host's own links.
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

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

// Under Wine, a host's symbolic link, which the host's own "ln" makes: Wine starts a host program
// like any other. None exists on Windows itself, where `make` answers false.
class HostLinks {
 public:
  HostLinks() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    to_dos_ = reinterpret_cast<DosName>(reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
  }
  // Unlinked by the host, so no walk of Windows' own ever goes through them.
  ~HostLinks() {
    for (const auto& [link, at] : made_) {
      run({"rm", "-f", at});
      for (int i = 0; i < 500 && exists(link); ++i) Sleep(20);
    }
  }
  bool make(const std::filesystem::path& target, const std::filesystem::path& link) {
    if (!to_dos_) return false;
    std::string from = wine_host_name(target), folder = wine_host_name(link.parent_path());
    if (from.empty() || folder.empty()) return false;
    std::string at = folder + "/" + link.filename().string();
    // Wine neither waits for a host program nor tells its exit code: the link is looked for.
    run({"ln", "-s", from, at});
    for (int i = 0; i < 500 && !exists(link); ++i) Sleep(20);
    if (!exists(link)) return false;
    made_.emplace_back(link, at);
    return true;
  }

 private:
  using DosName = wchar_t*(__cdecl*)(const char*);

  static bool exists(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found;
  }

  // /bin/<program> with the arguments.
  void run(const std::vector<std::string>& line) const {
    if (!to_dos_) return;
    wchar_t* program = to_dos_(("/bin/" + line[0]).c_str());
    if (!program) return;
    std::wstring text;
    for (const auto& part : line) text += L"\"" + std::filesystem::path(part).wstring() + L"\" ";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    bool started = CreateProcessW(program, text.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                  &startup, &process);
    HeapFree(GetProcessHeap(), 0, program);
    if (!started) return;
    WaitForSingleObject(process.hProcess, 30'000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }

  DosName to_dos_ = nullptr;
  std::vector<std::pair<std::filesystem::path, std::string>> made_;  // each link as Windows and the host name it
};

}  // namespace kelpa::testing
#endif
