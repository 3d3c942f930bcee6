// How the program's window is reached from outside the web view: the tray icon's callback, the
// answers and events on their way to the page, a second start asking the window to show, and the
// tray menu's commands, which the installer sends too. Tests drive the running program through
// the same messages.
#pragma once

#include <windows.h>

namespace kelpa::shell {

inline constexpr const wchar_t* kWindowClass = L"KelpaMainWindow";
// The per-session mutex that makes the program a single instance.
inline constexpr const wchar_t* kInstanceMutex = L"Local\\com.kelpa.app";

// lParam: the mouse message over the tray icon (WM_LBUTTONUP, WM_RBUTTONUP, ...).
inline constexpr UINT kTrayCallbackMessage = WM_APP + 1;
// lParam: a heap std::string with one wire-format line for the page; the window takes it.
inline constexpr UINT kPageLineMessage = WM_APP + 2;
// A second start: show, un-minimise and focus the window.
inline constexpr UINT kShowRequestMessage = WM_APP + 3;

// WM_COMMAND ids of the tray menu's items. The installer quits a running Kelpa by posting
// kMenuQuit to the window of kWindowClass (installer/kelpa.nsi), so these stay as they are.
enum TrayCommand : WORD { kMenuOpen = 1, kMenuMonitorToggle = 2, kMenuQuit = 3 };

}  // namespace kelpa::shell
