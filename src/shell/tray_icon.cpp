/*
 * Publishes the program's tray icon over the session bus using the StatusNotifierItem protocol.
 * The item object comes from fixed introspection XML, static callbacks answer its properties and
 * methods, and a dbusmenu server exports the menu. setup must run first, on the main loop; it
 * fills bus_, menu_server_ and bus_name_, which later calls use. Registration with the watcher
 * happens asynchronously whenever the watcher appears. rebuild may be called from any thread and
 * posts its work to the main loop, while reachable checks synchronously that a host will show the
 * icon.
 */
#include "shell/tray_icon.h"

#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>
#include <unistd.h>

#include <vector>

#include "shell/window_icon.h"

namespace kelpa::shell {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemIdKey = "kelpa-item-id";
// This timeout is per call; reachable makes up to two such calls, so it can block for about two
// seconds.
constexpr int kWatcherTimeoutMs = 1000;

// Each property signature must match the value on_property builds for it, such as the (sa(iiay)ss)
// tuple for ToolTip.
constexpr const char* kItemXml = R"XML(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
  </interface>
</node>)XML";

std::string take_message(GError* error) {
  // A null error yields "unknown error"; a non-null one is freed after its message is copied.
  std::string message = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

// The window's icon as the one pixmap the protocol carries: ARGB32 in network byte order.
GVariant* icon_pixmaps() {
  auto rgba = window_icon_rgba();
  std::vector<guchar> argb(rgba.size());
  // Each pixel's alpha moves to the front: RGBA bytes 10, 20, 30, 255 become 255, 10, 20, 30.
  for (size_t i = 0; i < rgba.size(); i += 4) {
    argb[i] = rgba[i + 3];
    argb[i + 1] = rgba[i];
    argb[i + 2] = rgba[i + 1];
    argb[i + 3] = rgba[i + 2];
  }
  // The bytes are copied into the variant, so argb may go out of scope on return.
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  g_variant_builder_add(&pixmaps, "(ii@ay)", kWindowIconSize, kWindowIconSize, bytes);
  return g_variant_builder_end(&pixmaps);
}

DbusmenuMenuitem* menu_item(const char* id, const char* label) {
  DbusmenuMenuitem* item = dbusmenu_menuitem_new();
  dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, label);
  // The id string is duplicated and freed together with the item, so the caller's string need not
  // outlive it.
  g_object_set_data_full(G_OBJECT(item), kItemIdKey, g_strdup(id), g_free);
  return item;
}

struct RebuildJob {
  TrayIcon* tray;
  bool monitor_enabled;
};

}  // namespace

// Returns an empty string on success, otherwise a message; on failure, any steps already done stay
// in place.
std::string TrayIcon::setup(bool monitor_enabled, TrayHandlers handlers) {
  handlers_ = std::move(handlers);
  GError* error = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus_) return "the tray icon needs the session bus: " + take_message(error);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, &error);
  if (!node) return take_message(error);
  // Static because the connection keeps the table for as long as the object is registered; with no
  // setter, every property is read-only.
  static const GDBusInterfaceVTable vtable = {on_method, on_property, nullptr, {}};
  guint object = g_dbus_connection_register_object(bus_, kItemPath, node->interfaces[0], &vtable, this, nullptr,
                                                   &error);
  g_dbus_node_info_unref(node);
  if (!object) return take_message(error);

  menu_server_ = dbusmenu_server_new(kMenuPath);
  // The menu exists before the bus name is claimed, so a host that reads the Menu property finds
  // it.
  set_menu(monitor_enabled);

  // The process id makes the name unique per instance; with pid 4242 it ends in -4242-1.
  bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
  // Flag 4 asks not to be queued, so a taken name is reported at once instead of waiting.
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", bus_name_.c_str(), 4u /* DBUS_NAME_FLAG_DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) return take_message(error);
  guint32 outcome = 0;
  g_variant_get(reply, "(u)", &outcome);
  g_variant_unref(reply);
  if (outcome != 1 /* DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER */)
    return "the tray icon's bus name " + bus_name_ + " is taken";

  // Watching rather than calling once lets registration follow a panel that starts later; the
  // appeared callback also runs if the watcher already exists.
  g_bus_watch_name_on_connection(bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE, on_watcher_appeared,
                                 on_watcher_vanished, this, nullptr);
  return {};
}

void TrayIcon::rebuild(bool monitor_enabled) {
  // Callable from any thread: the job carries the flag to the main loop, where the menu is
  // touched.
  g_main_context_invoke(
      nullptr,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<RebuildJob*>(data);
        // Skipped while no menu server exists, for example when setup failed before creating it.
        if (job->tray->menu_server_) job->tray->set_menu(job->monitor_enabled);
        delete job;
        return G_SOURCE_REMOVE;
      },
      new RebuildJob{this, monitor_enabled});
}

// The four items in their order; every item enabled, none with an accelerator.
void TrayIcon::set_menu(bool monitor_enabled) {
  DbusmenuMenuitem* root = dbusmenu_menuitem_new();
  DbusmenuMenuitem* open = menu_item("open", "Open Kelpa");
  DbusmenuMenuitem* toggle = menu_item("monitor_toggle", "Monitor disk space");
  dbusmenu_menuitem_property_set(toggle, DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE, DBUSMENU_MENUITEM_TOGGLE_CHECK);
  dbusmenu_menuitem_property_set_int(
      toggle, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
      monitor_enabled ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
  DbusmenuMenuitem* separator = dbusmenu_menuitem_new();
  dbusmenu_menuitem_property_set(separator, DBUSMENU_MENUITEM_PROP_TYPE, DBUSMENU_CLIENT_TYPES_SEPARATOR);
  DbusmenuMenuitem* quit = menu_item("quit", "Quit Kelpa");
  // The separator is connected too, but it has no id, so its activation is ignored.
  for (DbusmenuMenuitem* item : {open, toggle, separator, quit}) {
    g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_item_activated), this);
    dbusmenu_menuitem_child_append(root, item);
    // The parent now holds the item, so this reference is dropped; the same holds for the root
    // after set_root.
    g_object_unref(item);
  }
  dbusmenu_server_set_root(menu_server_, root);
  g_object_unref(root);
}

void TrayIcon::on_item_activated(DbusmenuMenuitem* item, guint, gpointer self) {
  auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kItemIdKey));
  auto* tray = static_cast<TrayIcon*>(self);
  // The only ids that reach the handler are "open", "monitor_toggle" and "quit".
  if (id && tray->handlers_.menu_item) tray->handlers_.menu_item(id);
}

void TrayIcon::on_method(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant*,
                         GDBusMethodInvocation* invocation, gpointer self) {
  auto* tray = static_cast<TrayIcon*>(self);
  // A left click is Activate; a right click opens the exported menu, which the host does itself.
  if (g_strcmp0(method, "Activate") == 0 && tray->handlers_.left_click) tray->handlers_.left_click();
  // Every method gets an empty success reply; ContextMenu, SecondaryActivate and Scroll do nothing
  // else.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* TrayIcon::on_property(GDBusConnection*, const char*, const char*, const char*, const char* property, GError**,
                                gpointer) {
  std::string id(kTrayId);
  std::string tooltip(kTrayTooltip);
  if (g_strcmp0(property, "Category") == 0) return g_variant_new_string("ApplicationStatus");
  if (g_strcmp0(property, "Id") == 0) return g_variant_new_string(id.c_str());
  if (g_strcmp0(property, "Title") == 0) return g_variant_new_string(tooltip.c_str());
  if (g_strcmp0(property, "Status") == 0) return g_variant_new_string("Active");
  if (g_strcmp0(property, "IconName") == 0) return g_variant_new_string("");
  if (g_strcmp0(property, "IconPixmap") == 0) return icon_pixmaps();
  if (g_strcmp0(property, "ToolTip") == 0) {
    // Empty icon name and no pixmaps; the tooltip text fills the title, and the description stays
    // empty.
    return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                         tooltip.c_str(), "");
  }
  // FALSE keeps Activate apart from the menu, so a left click reaches left_click.
  if (g_strcmp0(property, "ItemIsMenu") == 0) return g_variant_new_boolean(FALSE);
  if (g_strcmp0(property, "Menu") == 0) return g_variant_new_object_path(kMenuPath);
  return nullptr;
}

void TrayIcon::on_watcher_appeared(GDBusConnection*, const char*, const char*, gpointer self) {
  static_cast<TrayIcon*>(self)->register_with_watcher();
}

void TrayIcon::on_watcher_vanished(GDBusConnection*, const char*, gpointer self) {
  // Clearing the flag makes the next reachable try to register again, synchronously.
  static_cast<TrayIcon*>(self)->registered_ = false;
}

// Every time a watcher appears (the desktop's panel starts, or starts again) the icon registers.
void TrayIcon::register_with_watcher() {
  g_dbus_connection_call(
      bus_, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, kWatcherTimeoutMs, nullptr,
      [](GObject* bus, GAsyncResult* result, gpointer self) {
        // Any failure or timeout gives a null reply and leaves the icon unregistered.
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
        static_cast<TrayIcon*>(self)->registered_ = reply != nullptr;
        if (reply) g_variant_unref(reply);
      },
      this);
}

// True only when the bus exists, the item is registered and the watcher reports a host; any failed
// call returns false.
bool TrayIcon::reachable() {
  if (!bus_) return false;
  if (!registered_) {
    GVariant* reply = g_dbus_connection_call_sync(bus_, kWatcherName, kWatcherPath, kWatcherName,
                                                  "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()),
                                                  nullptr, G_DBUS_CALL_FLAGS_NONE, kWatcherTimeoutMs, nullptr, nullptr);
    registered_ = reply != nullptr;
    if (!reply) return false;
    g_variant_unref(reply);
  }
  // A watcher without a host shows the icon nowhere.
  GVariant* reply = g_dbus_connection_call_sync(
      bus_, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, kWatcherTimeoutMs, nullptr, nullptr);
  if (!reply) return false;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // A value that is not a boolean counts as no host.
  bool host = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return host;
}

}  // namespace kelpa::shell
