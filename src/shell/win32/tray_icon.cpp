/*
 * Keeps one notification-area icon for the main window through Shell_NotifyIconW. setup stores the
 * window, icon and monitor state and adds the icon; restore adds it again only while it counts as
 * added; remove deletes it at most once. Every shell call starts from base_data, so all of them
 * name the same window and icon id. The atomics let other threads set the monitor flag or check
 * the added flag, and the mutex keeps add, remove and show from overlapping.
 */
#include "shell/win32/tray_icon.h"

#include <algorithm>

#include "platform/win32/wide.h"
#include "shell/app_context.h"
#include "shell/win32/window_messages.h"

namespace kelpa::shell {
namespace {

// With the window handle, this id tells the shell which icon a modify or delete call means.
constexpr UINT kIconId = 1;

// Truncates to N - 1 wide characters so the terminator always fits: a 200-character text in a
// 128-slot field keeps 127 characters and puts L'\0' at index 127.
template <size_t N>
void copy_text(wchar_t (&field)[N], std::string_view text) {
  std::wstring wide = platform::widen(text);
  size_t length = std::min(wide.size(), N - 1);
  std::copy_n(wide.data(), length, field);
  field[length] = L'\0';
}

}  // namespace

NOTIFYICONDATAW TrayIcon::base_data() const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kIconId;
  return data;
}

std::string TrayIcon::setup(HWND window, HICON icon, bool monitor_enabled) {
  window_ = window;
  icon_ = icon;
  monitor_enabled_.store(monitor_enabled);
  // On refusal added_ stays false, so restore does nothing and show returns an error.
  if (!add()) return "the notification area refused the tray icon";
  added_.store(true);
  return {};
}

void TrayIcon::restore() {
  if (added_.load()) add();
}

bool TrayIcon::add() {
  std::lock_guard lock(mutex_);
  NOTIFYICONDATAW data = base_data();
  // Without an icon handle NIF_ICON is left out, so the shell is not told that a null hIcon is
  // valid.
  data.uFlags = NIF_MESSAGE | NIF_TIP | (icon_ ? NIF_ICON : 0);
  data.uCallbackMessage = kTrayCallbackMessage;
  data.hIcon = icon_;
  copy_text(data.szTip, kWindowTitle);
  return Shell_NotifyIconW(NIM_ADD, &data);
}

void TrayIcon::remove() {
  // exchange lets only the first of several callers send the delete.
  if (!added_.exchange(false)) return;
  std::lock_guard lock(mutex_);
  NOTIFYICONDATAW data = base_data();
  Shell_NotifyIconW(NIM_DELETE, &data);
}

void TrayIcon::rebuild(bool monitor_enabled) { monitor_enabled_.store(monitor_enabled); }

void TrayIcon::open_menu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuW(menu, MF_STRING, kMenuOpen, L"Open Kelpa");
  AppendMenuW(menu, MF_STRING | (monitor_enabled_.load() ? MF_CHECKED : MF_UNCHECKED), kMenuMonitorToggle,
              L"Monitor disk space");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, kMenuQuit, L"Quit Kelpa");
  POINT cursor;
  GetCursorPos(&cursor);
  // Without the foreground the menu would stay open after a click elsewhere.
  SetForegroundWindow(window_);
  // Without TPM_RETURNCMD the chosen item reaches window_ as a WM_COMMAND with its TrayCommand id.
  TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, cursor.x, cursor.y, 0, window_, nullptr);
  // This is the usual Win32 companion of SetForegroundWindow for tray menus.
  PostMessageW(window_, WM_NULL, 0, 0);
  DestroyMenu(menu);
}

std::optional<platform::IoError> TrayIcon::show(std::string_view title, std::string_view body) {
  if (!added_.load()) return platform::io_failure("the tray icon is not there to show the notification");
  std::lock_guard lock(mutex_);
  NOTIFYICONDATAW data = base_data();
  // Only NIF_INFO is set, so the balloon changes while the icon, tip and callback stay as add set
  // them.
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = NIIF_INFO;
  copy_text(data.szInfoTitle, title);
  copy_text(data.szInfo, body);
  if (!Shell_NotifyIconW(NIM_MODIFY, &data))
    return platform::io_failure("the notification area refused the notification");
  return std::nullopt;
}

}  // namespace kelpa::shell
