// kelpa.exe as a Windows user starts it, under Wine, which has no WebView2 runtime: the window with
// its missing-runtime text, the tray icon's clicks and menu commands (sent as the notification area
// and the menu send them), the single instance, closing, start at login, the installer, and what
// Windows reads from the programs' manifest and version resource.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kelpa_version.h"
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

// The names and texts below are ASCII.
std::wstring wide(std::string_view text) { return std::wstring(text.begin(), text.end()); }
std::string narrow(std::wstring_view text) { return std::string(text.begin(), text.end()); }

long long file_size(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The sizes of the files directly in a folder, added up.
long long folder_size(const std::wstring& folder) {
  long long total = 0;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return -1;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) total += file_size(folder + L"\\" + entry.cFileName);
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return total;
}

DWORD registry_number(const wchar_t* key, const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
  return value;
}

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
  // The program's main window (or its first top-level window of another class, such as a
  // message box's "#32770"), once it exists.
  HWND window(const wchar_t* window_class = kWindowClass) const {
    struct Search {
      DWORD process;
      const wchar_t* window_class;
      HWND found;
    } search{info_.dwProcessId, window_class, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto* search = reinterpret_cast<Search*>(data);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          wchar_t name[64];
          if (owner == search->process && GetClassNameW(window, name, 64) &&
              std::wstring(name) == search->window_class) {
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
  // The manifest made the program aware of each monitor's DPI, so Windows does not stretch it.
  EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(window)), DPI_AWARENESS_PER_MONITOR_AWARE);

  HWND message = FindWindowExW(window, nullptr, L"Static", nullptr);
  ASSERT_NE(message, nullptr);
  EXPECT_NE(window_text(message).find(L"needs the Microsoft Edge WebView2 Runtime"), std::wstring::npos);
  EXPECT_NE(window_text(message).find(L"Install the Evergreen WebView2 Runtime"), std::wstring::npos);
  // Under the text, inside the window, a button that hands the download page to the handler of web
  // addresses: here one planted for the test that writes down what it was given.
  HWND button = FindWindowExW(window, nullptr, L"Button", nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(window_text(button), L"Open the WebView2 download page");
  RECT text_box;
  RECT button_box;
  GetWindowRect(message, &text_box);
  GetWindowRect(button, &button_box);
  EXPECT_GE(button_box.top, text_box.bottom);
  POINT corner{button_box.right, button_box.bottom};
  ScreenToClient(window, &corner);
  EXPECT_LE(corner.x, 800);
  EXPECT_LE(corner.y, 600);
  EXPECT_TRUE(IsWindowVisible(button));
  const std::wstring opened = local_app_data() + L"\\kelpa-opened-address.txt";
  DeleteFileW(opened.c_str());
  const wchar_t* handler_key = L"Software\\Classes\\https\\shell\\open\\command";
  std::wstring handler = L"cmd.exe /c echo %1>\"" + opened + L"\"";
  ASSERT_EQ(RegSetKeyValueW(HKEY_LOCAL_MACHINE, handler_key, nullptr, REG_SZ, handler.c_str(),
                            static_cast<DWORD>((handler.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  SendMessageW(button, BM_CLICK, 0, 0);
  std::string address;
  EXPECT_TRUE(eventually([&] {
    std::ifstream(std::filesystem::path(opened)) >> address;
    return !address.empty();
  }));
  EXPECT_EQ(address, "https://developer.microsoft.com/microsoft-edge/webview2/");
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\https");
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
  // Apps & features shows the installed files' size, in KiB.
  EXPECT_NEAR(registry_number(kUninstallKey, L"EstimatedSize"), folder_size(folder) / 1024, 1);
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

// Installing over a Kelpa that runs, as a user does who downloaded a new kelpa-setup.exe: the
// installer asks it to quit, waits for it and replaces its files.
TEST(KelpaInstaller, AsksARunningKelpaToQuitAndReplacesItsFiles) {
  std::wstring folder = local_app_data() + L"\\Programs\\Kelpa";
  std::wstring setup = L"\"" + beside_tests(L"kelpa-setup.exe") + L"\" /S";
  std::wstring installed = folder + L"\\kelpa.exe";
  ASSERT_EQ(Process(setup).exit_code(), 0);
  // The installed copy grows by bytes after its image, which Windows never loads: the installer's
  // copy is told apart by its size.
  HANDLE file = CreateFileW(installed.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  std::string tail(4096, 'x');
  DWORD written = 0;
  WriteFile(file, tail.data(), static_cast<DWORD>(tail.size()), &written, nullptr);
  CloseHandle(file);
  long long built = file_size(beside_tests(L"kelpa.exe"));
  ASSERT_EQ(file_size(installed), built + 4096);

  // Started hidden, as at login: the tray holds it.
  Process running(L"\"" + installed + L"\" --hidden");
  ASSERT_NE(window_after_set_up(running), nullptr);
  Process again(setup);
  EXPECT_EQ(again.exit_code(), 0);
  EXPECT_EQ(running.exit_code(), 0) << "Kelpa ended as its Quit ends it";
  EXPECT_EQ(file_size(installed), built);

  Process uninstall(L"\"" + folder + L"\\uninstall.exe\" /S");
  ASSERT_EQ(uninstall.exit_code(), 0);
  EXPECT_TRUE(eventually([&] { return !exists(folder); }));
}

// An older kelpa-setup.exe over a newer Kelpa: a silent run fails and changes nothing; run by hand,
// the installer asks first, and its default answer keeps the newer Kelpa. An older install is
// replaced silently, as an update replaces it.
TEST(KelpaInstaller, ReplacesANewerKelpaOnlyWhenTheUserSaysSo) {
  std::wstring folder = local_app_data() + L"\\Programs\\Kelpa";
  std::wstring setup = L"\"" + beside_tests(L"kelpa-setup.exe") + L"\"";
  std::wstring installed = folder + L"\\kelpa.exe";
  ASSERT_EQ(Process(setup + L" /S").exit_code(), 0);
  long long built = file_size(installed);
  auto installed_version = [](const wchar_t* version) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, kUninstallKey, L"DisplayVersion", REG_SZ, version,
                           static_cast<DWORD>((std::wstring_view(version).size() + 1) * sizeof(wchar_t)));
  };
  // A newer Kelpa: its version in Apps & features, its program told apart by its size.
  ASSERT_EQ(installed_version(L"99.0.0"), ERROR_SUCCESS);
  HANDLE file = CreateFileW(installed.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, "newer", 5, &written, nullptr);
  CloseHandle(file);

  EXPECT_EQ(Process(setup + L" /S").exit_code(), 2);
  EXPECT_EQ(file_size(installed), built + 5);
  EXPECT_EQ(registry_text(kUninstallKey, L"DisplayVersion"), L"99.0.0");

  Process by_hand(setup);
  HWND question = nullptr;
  ASSERT_TRUE(eventually([&] { return (question = by_hand.window(L"#32770")) != nullptr; }));
  std::wstring asked;
  EXPECT_TRUE(eventually([&] {
    wchar_t text[256] = {};
    GetDlgItemTextW(question, 0xFFFF, text, 256);  // a message box's text, once it is filled in
    asked = text;
    return !asked.empty();
  }));
  EXPECT_EQ(asked,
            L"A newer Kelpa (99.0.0) is installed. Replace it with the older version " + wide(KELPA_VERSION) + L"?");
  SendMessageW(question, WM_COMMAND, IDNO, 0);
  EXPECT_EQ(by_hand.exit_code(), 2);
  EXPECT_EQ(file_size(installed), built + 5);

  ASSERT_EQ(installed_version(L"0.0.1"), ERROR_SUCCESS);
  EXPECT_EQ(Process(setup + L" /S").exit_code(), 0);
  EXPECT_EQ(registry_text(kUninstallKey, L"DisplayVersion"), wide(KELPA_VERSION));
  EXPECT_EQ(file_size(installed), built);

  Process uninstall(L"\"" + folder + L"\\uninstall.exe\" /S");
  ASSERT_EQ(uninstall.exit_code(), 0);
  EXPECT_TRUE(eventually([&] { return !exists(folder); }));
}

// Over a Kelpa that will not end (here one still starting or ending: it holds the single-instance
// mutex, without a window yet), a silent install waits one budget in all (the test build takes it
// from the environment), then fails with an exit code of its own, not a refused downgrade's 2, and
// installs nothing.
TEST(KelpaInstaller, GivesUpOnAKelpaThatWillNotEndAfterOneWaitWithItsOwnExitCode) {
  constexpr ULONGLONG kBudgetMs = 4000;
  std::wstring folder = local_app_data() + L"\\Programs\\Kelpa";
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\com.kelpa.app");
  ASSERT_NE(mutex, nullptr);
  SetEnvironmentVariableW(L"KELPA_TEST_INSTALLER_WAIT_MS", std::to_wstring(kBudgetMs).c_str());
  const ULONGLONG started = GetTickCount64();
  Process install(L"\"" + beside_tests(L"kelpa-setup.exe") + L"\" /S");
  SetEnvironmentVariableW(L"KELPA_TEST_INSTALLER_WAIT_MS", nullptr);
  EXPECT_EQ(install.exit_code(), 3);
  const ULONGLONG waited = GetTickCount64() - started;
  CloseHandle(mutex);
  EXPECT_GE(waited, kBudgetMs);
  // The installer's own start and end take a few seconds under Wine; a second wait would be 30 s.
  EXPECT_LT(waited, kBudgetMs + 20000);
  EXPECT_FALSE(exists(folder + L"\\kelpa.exe"));
}

// A scaled display (144 DPI, 150 %): the window keeps its 800 x 600 logical pixels, drawn with the
// display's own pixels.
TEST_F(KelpaExe, KeepsItsLogicalSizeOnAScaledDisplay) {
  constexpr const wchar_t* kDesktopKey = L"Control Panel\\Desktop";
  DWORD dpi = 144;
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kDesktopKey, L"LogPixels", REG_DWORD, &dpi, sizeof dpi), ERROR_SUCCESS);
  // The display's setting stays until the window is measured: the program may read it only when it
  // sizes its window, after the window is already there.
  struct Restore {
    const wchar_t* key;
    ~Restore() { RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"LogPixels"); }
  } restore{kDesktopKey};
  Process kelpa(kelpa_);
  HWND window = window_after_set_up(kelpa);
  ASSERT_NE(window, nullptr);
  // The window is found as soon as it exists, before the program sizes it for the display; it is
  // shown only once sized.
  ASSERT_TRUE(eventually([&] { return IsWindowVisible(window) != FALSE; }));
  // Measured in the display's pixels, as a program aware of them sees them.
  DPI_AWARENESS_CONTEXT before = SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  RECT client;
  GetClientRect(window, &client);
  SetThreadDpiAwarenessContext(before);
  EXPECT_EQ(client.right - client.left, 1200);
  EXPECT_EQ(client.bottom - client.top, 900);

  PostMessageW(window, WM_COMMAND, kMenuQuit, 0);
  EXPECT_EQ(kelpa.exit_code(), 0);
}

// What Windows reads from the programs before it runs them, and what a file's properties and Apps &
// features show of them.
struct ProgramFile {
  const wchar_t* name;
  const char* description;
};
constexpr ProgramFile kProgramFiles[] = {
    {L"kelpa.exe", "Kelpa"},
    {L"kelpa-invoke.exe", KELPA_INVOKE_DESCRIPTION},
};

// The manifest as Windows takes it: an activation context made from resource 1 of the file.
TEST(KelpaPrograms, CarryTheirManifest) {
  for (const auto& program : kProgramFiles) {
    SCOPED_TRACE(narrow(program.name));
    std::wstring path = beside_tests(program.name);
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = path.c_str();
    request.lpResourceName = CREATEPROCESS_MANIFEST_RESOURCE_ID;
    HANDLE context = CreateActCtxW(&request);
    ASSERT_NE(context, INVALID_HANDLE_VALUE) << "no manifest, or one Windows refuses";

    wchar_t awareness[64] = L"";
    SIZE_T written = 0;
    EXPECT_TRUE(QueryActCtxSettingsW(0, context, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings",
                                     L"dpiAwareness", awareness, 64, &written));
    EXPECT_EQ(std::wstring(awareness), L"PerMonitorV2, PerMonitor");

    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
    EXPECT_TRUE(
        QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &level, sizeof level, nullptr));
    EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);

    // Windows 10 and 11 share one identifier. The layout of today's Windows, which mingw-w64's
    // header predates.
    struct {
      DWORD count;
      struct {
        GUID id;
        DWORD type;
        ULONGLONG max_version_tested;
      } elements[4];
    } compatibility{};
    EXPECT_TRUE(QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext, &compatibility,
                             sizeof compatibility, nullptr));
    constexpr GUID kWindows10 = {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}};
    ASSERT_EQ(compatibility.count, 1u);
    EXPECT_TRUE(IsEqualGUID(compatibility.elements[0].id, kWindows10));

    // comctl32.dll resolves to the common controls assembly of version 6.
    ACTCTX_SECTION_KEYED_DATA found{};
    found.cbSize = sizeof found;
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(context, &cookie));
    BOOL redirected = FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll",
                                               &found);
    DeactivateActCtx(0, cookie);
    ASSERT_TRUE(redirected);
    alignas(ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION) BYTE assembly[4096] = {};
    DWORD index = found.ulAssemblyRosterIndex;
    ASSERT_TRUE(QueryActCtxW(0, context, &index, AssemblyDetailedInformationInActivationContext, assembly,
                             sizeof assembly, nullptr));
    std::wstring identity = reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(assembly)
                                ->lpAssemblyEncodedAssemblyIdentity;
    EXPECT_NE(identity.find(L"Microsoft.Windows.Common-Controls"), std::wstring::npos) << narrow(identity);
    EXPECT_NE(identity.find(L"version=\"6."), std::wstring::npos) << narrow(identity);
    ReleaseActCtx(context);
  }
}

TEST(KelpaPrograms, CarryTheProjectsVersionAndNames) {
  unsigned major = 0, minor = 0, patch = 0;
  ASSERT_EQ(std::sscanf(KELPA_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
  for (const auto& program : kProgramFiles) {
    SCOPED_TRACE(narrow(program.name));
    std::wstring path = beside_tests(program.name);
    std::vector<BYTE> info(GetFileVersionInfoSizeW(path.c_str(), nullptr));
    ASSERT_FALSE(info.empty()) << "no version resource";
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(minor, major));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, patch));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

    struct Text {
      const wchar_t* name;
      const char* expected;
    };
    for (const Text& text : {Text{L"FileVersion", KELPA_VERSION}, Text{L"ProductVersion", KELPA_VERSION},
                             Text{L"ProductName", KELPA_PRODUCT}, Text{L"CompanyName", KELPA_COMPANY},
                             Text{L"FileDescription", program.description}}) {
      wchar_t* value = nullptr;
      std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + text.name;
      EXPECT_TRUE(VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
          << narrow(text.name);
      EXPECT_EQ(value ? std::wstring(value) : L"", wide(text.expected)) << narrow(text.name);
    }
  }
}

}  // namespace
}  // namespace kelpa::shell
