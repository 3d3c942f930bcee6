"""A python-dbusmock template standing in for the desktop's StatusNotifierWatcher, with one tray
host registered (or none, with the parameter {"host": false}).

    python3 -m dbusmock --session --template tests/e2e/status_notifier_watcher.py

Items register by their bus name; the test reads the calls through the mock's GetCalls.
"""
import dbus

BUS_NAME = "org.kde.StatusNotifierWatcher"
MAIN_OBJ = "/StatusNotifierWatcher"
MAIN_IFACE = "org.kde.StatusNotifierWatcher"
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {
        "IsStatusNotifierHostRegistered": dbus.Boolean(parameters.get("host", True)),
        "ProtocolVersion": dbus.Int32(0),
        "RegisteredStatusNotifierItems": dbus.Array([], signature="s"),
    })
    mock.AddMethods(MAIN_IFACE, [
        ("RegisterStatusNotifierItem", "s", "",
         "self.Set('%s', 'RegisteredStatusNotifierItems', dbus.Array("
         "list(self.Get('%s', 'RegisteredStatusNotifierItems')) + [args[0]], signature='s'))"
         % (MAIN_IFACE, MAIN_IFACE)),
        ("RegisterStatusNotifierHost", "s", "", ""),
    ])
