// The tray icon in the notification area (Shell_NotifyIconW), its menu and the balloons that
// carry the program's notifications. The icon reports to the main window through
// kTrayCallbackMessage: releasing the left button shows the window, releasing the right button
// opens the menu at the cursor; the menu's choices come back as WM_COMMAND (window_messages.h).
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>

#include "monitor/monitor_settings.h"
#include "platform/desktop_services.h"
#include "platform/io_error.h"

namespace kelpa::shell {

class TrayIcon final : public TrayMenu, public platform::Notifier {
 public:
  TrayIcon() = default;
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Adds the icon for `window`; answers "" or why the shell refused it.
  [[nodiscard]] std::string setup(HWND window, HICON icon, bool monitor_enabled);
  // Adds the icon again after the taskbar was re-created (Explorer restarted).
  void restore();
  void remove();
  // Any thread: the next menu shows the monitor item as given.
  void rebuild(bool monitor_enabled) override;
  // The window's thread: the four items, the monitor item ticked when monitoring is on.
  void open_menu();
  // Any thread: a balloon from the icon.
  std::optional<platform::IoError> show(std::string_view title, std::string_view body) override;

 private:
  NOTIFYICONDATAW base_data() const;
  bool add();

  HWND window_ = nullptr;
  HICON icon_ = nullptr;
  std::atomic<bool> monitor_enabled_{false};
  std::atomic<bool> added_{false};
  // One Shell_NotifyIconW call at a time: balloons come from the monitor's and auto-clean's threads.
  std::mutex mutex_;
};

}  // namespace kelpa::shell
