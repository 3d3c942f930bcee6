// kelpa.exe as a Windows user starts it, under Wine, which has no WebView2 runtime: the window with
// its missing-runtime text, the tray icon's clicks and menu commands (sent as the notification area
// and the menu send them), the single instance, closing, start at login and the installer.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "shell/win32/window_messages.h"

namespace kelpa::shell {
namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 60s;
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelpa";

// Waits for a condition on another process; the deadline only bounds a failure.
bool eventually(const std::function<bool()>& condition) {
  auto end = std::chrono::steady_clock::now() + kDeadline;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

std::wstring beside_tests(const wchar_t* name) {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
  return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

std::wstring known_folder(REFKNOWNFOLDERID id) {
  PWSTR folder = nullptr;
  SHGetKnownFolderPath(id, 0, nullptr, &folder);
  std::wstring out = folder ? folder : L"";
  CoTaskMemFree(folder);
  return out;
}

std::wstring local_app_data() { return known_folder(FOLDERID_LocalAppData); }

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring registry_text(const wchar_t* key, const wchar_t* name) {
  wchar_t value[1024];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) return L"";
  return value;
}

class Process {
 public:
  explicit Process(const std::wstring& command_line) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring line = command_line;
    started_ = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info_);
  }
  ~Process() {
    if (!started_) return;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 1);
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  bool started() const { return started_; }
  bool running() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
  // The exit code, or -1 when the process did not end in time.
  long exit_code() const {
    if (WaitForSingleObject(info_.hProcess, 60000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return static_cast<long>(code);
  }
  // Whether the process has finished starting and waits in its message loop for input.
  bool idle() const { return WaitForInputIdle(info_.hProcess, 30000) == 0; }
  // The program's main window, once it exists.
  HWND window() const {
    struct Search {
      DWORD process;
      HWND found;
    } search{info_.dwProcessId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto* search = reinterpret_cast<Search*>(data);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          wchar_t name[64];
          if (owner == search->process && GetClassNameW(window, name, 64) && std::wstring(name) == kWindowClass) {
            search->found = window;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

 private:
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

std::wstring window_text(HWND window) {
  wchar_t text[1024];
  return GetWindowTextW(window, text, 1024) > 0 ? text : L"";
}

void send_menu_command(HWND window, TrayCommand command) { SendMessageW(window, WM_COMMAND, command, 0); }

// The program's window once its set-up has run (its message loop starts only after it); nothing
// when it never got there.
HWND window_after_set_up(const Process& kelpa) {
  HWND window = nullptr;
  if (!eventually([&] { return (window = kelpa.window()) != nullptr; })) return nullptr;
  return kelpa.idle() ? window : nullptr;
}

class KelpaExe : public testing::Test {
 protected:
  // Every test starts from the defaults: monitoring and auto-clean off, no start at login.
  void SetUp() override {
    DeleteFileW((local_app_data() + L"\\com.kelpa.app\\monitor_config.json").c_str());
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Kelpa");
  }
  void TearDown() override { SetUp(); }

  std::wstring kelpa_ = L"\"" + beside_tests(L"kelpa.exe") + L"\"";
};

TEST_F(KelpaExe, StartsWithItsWindowAndTrayAndTellsWhatToInstallThenQuitsFromTheTrayMenu) {
  Process kelpa(kelpa_);
  ASSERT_TRUE(kelpa.started());
  HWND window = window_after_set_up(kelpa);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(eventually([&] { return IsWindowVisible(window) != FALSE; }));
  EXPECT_EQ(window_text(window), L"Kelpa");
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right - client.left, 800);
  EXPECT_EQ(client.bottom - client.top, 600);

  HWND message = FindWindowExW(window, nullptr, L"Static", nullptr);
  ASSERT_NE(message, nullptr);
  EXPECT_NE(window_text(message).find(L"needs the Microsoft Edge WebView2 Runtime"), std::wstring::npos);
  EXPECT_NE(window_text(message).find(L"Install the Evergreen WebView2 Runtime"), std::wstring::npos);
  // The tray icon was added (a refused icon ends set-up) and the program lives on.
  EXPECT_TRUE(kelpa.running());

  PostMessageW(window, WM_COMMAND, kMenuQuit, 0);
  EXPECT_EQ(kelpa.exit_code(), 0);
}

TEST_F(KelpaExe, HiddenStartShowsNoWindowUntilASecondStartHandsOver) {
  Process first(kelpa_ + L" --hidden");
  HWND window = window_after_set_up(first);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(IsWindowVisible(window));

  // Also a second start with "--hidden" brings the running window forward.
  Process second(kelpa_ + L" --hidden");
  EXPECT_EQ(second.exit_code(), 0);
  EXPECT_TRUE(eventually([&] { return IsWindowVisible(window) != FALSE; }));
  EXPECT_TRUE(first.running());

  PostMessageW(window, WM_COMMAND, kMenuQuit, 0);
  EXPECT_EQ(first.exit_code(), 0);
}

TEST_F(KelpaExe, ClosingEndsTheProgramWhileNothingKeepsItInTheTray) {
  Process kelpa(kelpa_);
  HWND window = window_after_set_up(kelpa);
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(kelpa.exit_code(), 0);
}

TEST_F(KelpaExe, MonitoringFromTheTrayStartsAtLoginAndKeepsTheProgramInTheTray) {
  Process kelpa(kelpa_);
  HWND window = window_after_set_up(kelpa);
  ASSERT_NE(window, nullptr);

  send_menu_command(window, kMenuMonitorToggle);
  std::wstring run_value = registry_text(kRunKey, L"Kelpa");
  EXPECT_EQ(run_value.rfind(L"\"", 0), 0u) << "the program's path is quoted";
  EXPECT_NE(run_value.find(L"\\kelpa.exe\" --hidden"), std::wstring::npos)
      << std::string(run_value.begin(), run_value.end());

  SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_TRUE(kelpa.running());
  // A left click on the icon, reported on the button's release, shows the window again.
  SendMessageW(window, kTrayCallbackMessage, 1, WM_LBUTTONUP);
  EXPECT_TRUE(IsWindowVisible(window));

  // Quit ends it also while monitoring keeps it in the tray.
  PostMessageW(window, WM_COMMAND, kMenuQuit, 0);
  EXPECT_EQ(kelpa.exit_code(), 0);
}

TEST(KelpaInstaller, InstallsForTheUserAndUninstallsLeavingNothingBehind) {
  std::wstring folder = local_app_data() + L"\\Programs\\Kelpa";
  Process install(L"\"" + beside_tests(L"kelpa-setup.exe") + L"\" /S");
  ASSERT_TRUE(install.started());
  ASSERT_EQ(install.exit_code(), 0);
  for (const wchar_t* file : {L"\\kelpa.exe", L"\\WebView2Loader.dll", L"\\uninstall.exe"}) {
    EXPECT_TRUE(exists(folder + file)) << "missing " << std::string(folder.begin(), folder.end()) << file;
  }
  EXPECT_EQ(registry_text(kUninstallKey, L"QuietUninstallString"), L"\"" + folder + L"\\uninstall.exe\" /S");
  EXPECT_EQ(registry_text(kUninstallKey, L"DisplayName"), L"Kelpa");
  std::wstring shortcut = known_folder(FOLDERID_Programs) + L"\\Kelpa.lnk";
  EXPECT_TRUE(exists(shortcut));
  // Start at login, as the program itself would have switched it on.
  std::wstring login = L"\"" + folder + L"\\kelpa.exe\" --hidden";
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, L"Kelpa", REG_SZ, login.c_str(),
                            static_cast<DWORD>((login.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);

  // The uninstaller copies itself away and goes on from there: its folder going is its end.
  Process uninstall(L"\"" + folder + L"\\uninstall.exe\" /S");
  ASSERT_EQ(uninstall.exit_code(), 0);
  EXPECT_TRUE(eventually([&] { return !exists(folder); }));
  EXPECT_TRUE(eventually([&] { return registry_text(kUninstallKey, L"DisplayName").empty(); }));
  EXPECT_FALSE(exists(shortcut));
  EXPECT_EQ(registry_text(kRunKey, L"Kelpa"), L"");
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  if (key) RegCloseKey(key);
}

}  // namespace
}  // namespace kelpa::shell
