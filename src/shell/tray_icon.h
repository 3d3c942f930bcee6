// The tray icon: a StatusNotifierItem on the session bus, registered with the desktop's
// StatusNotifierWatcher, with its menu exported through libdbusmenu. The desktop's tray host draws
// it: a left click calls Activate (the item is not a menu, so a left click never opens the menu)
// and a right click opens the exported menu. All of it lives on the main loop.
#pragma once

#include <gio/gio.h>
#include <libdbusmenu-glib/server.h>

#include <functional>
#include <string>
#include <string_view>

#include "monitor/monitor_settings.h"

namespace kelpa::shell {

// The icon's id: the same text as the window's label.
inline constexpr std::string_view kTrayId = "main";
inline constexpr std::string_view kTrayTooltip = "Kelpa";

struct TrayHandlers {
  std::function<void(std::string_view item_id)> menu_item;  // a menu item was chosen
  std::function<void()> left_click;
};

class TrayIcon final : public TrayMenu {
 public:
  TrayIcon() = default;
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Exports the icon and its menu on the session bus and registers it with the tray host whenever
  // one appears. Answers "" or the error that keeps the icon from existing (no session bus, the
  // object or the name refused). A missing tray host is no error: see reachable().
  [[nodiscard]] std::string setup(bool monitor_enabled, TrayHandlers handlers);
  // Any thread: the new menu is built on the main loop.
  void rebuild(bool monitor_enabled) override;
  // Whether a tray host shows the icon right now, so hiding the window leaves the program
  // reachable: the icon is registered with the watcher and the watcher has a host. Asked of the
  // bus each time (main loop, at most a second when the watcher hangs).
  bool reachable();

 private:
  static void on_method(GDBusConnection*, const char*, const char*, const char*, const char* method,
                        GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_property(GDBusConnection*, const char*, const char*, const char*, const char* property, GError**,
                               gpointer self);
  static void on_watcher_appeared(GDBusConnection*, const char*, const char*, gpointer self);
  static void on_watcher_vanished(GDBusConnection*, const char*, gpointer self);
  static void on_item_activated(DbusmenuMenuitem* item, guint timestamp, gpointer self);
  void set_menu(bool monitor_enabled);
  void register_with_watcher();

  TrayHandlers handlers_;
  GDBusConnection* bus_ = nullptr;
  DbusmenuServer* menu_server_ = nullptr;
  std::string bus_name_;
  bool registered_ = false;
};

}  // namespace kelpa::shell
