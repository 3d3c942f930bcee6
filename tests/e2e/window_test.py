#!/usr/bin/env python3
"""The real program in a real window, driven through WebKitWebDriver.

    window_test.py KELPA SCENARIO CLOSE_WINDOW

Run under Xvfb and a private D-Bus session (xvfb-run -a dbus-run-session -- ...), so the single
instance of one scenario never meets another's. Scenarios: "page" (the page, commands, events,
errors, settings files), "hidden" ("--hidden" and a second start), "close" (a close request,
sent by the CLOSE_WINDOW tool the way a window manager sends it, with and without a tray host),
"tray" (the tray icon and its menu, the low-disk notification and auto-clean, with
python3-dbusmock standing in for the desktop's tray watcher and notification service), "scan" (a
fixture home scanned from the dashboard, with its cards), "clean" (that scan reviewed, one row
kept, the rest cleaned, and the files checked on disk), "settings" (a safety switch the next scan
honours, the Keep List and the auto-clean switch reaching monitor_config.json) and "update" (a copy
of the program finds a newer release on an HTTPS feed served on loopback with a certificate
authority and a signing key made for the run, and its automatic check verifies and installs it
over the copy). Screenshots land in test-artifacts/.
"""
import base64
import contextlib
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

SCRIPT_TIMEOUT_S = 100
ARTIFACTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "test-artifacts")
MB = 1024 ** 2

class WebDriver:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def call(self, method, path, body=None, timeout=60):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.load(response)["value"]
        except urllib.error.HTTPError as error:
            raise AssertionError(f"{method} {path}: {error.read().decode()}") from None

    def wait_ready(self, deadline):
        while True:
            try:
                return self.call("GET", "/status", timeout=2)
            except (urllib.error.URLError, ConnectionError):
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)  # the driver is still binding its port

    def start(self, binary, args):
        wait_until_no_instance()
        capabilities = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": args}}}}
        # The sanitized program starts slowly on a busy machine; the session waits for its page.
        self.session = self.call("POST", "/session", capabilities, timeout=120)["sessionId"]
        # A scan under the sanitizers on a busy machine outlasts the default half minute.
        self.call("POST", f"/session/{self.session}/timeouts", {"script": SCRIPT_TIMEOUT_S * 1000})
        # Every run starts with a fresh profile, so the first-run tour opens over the page: it is
        # closed as a user would, with Escape.
        self.wait_for("return document.querySelector('.app-container');")
        self.run("document.querySelector('.tour-root [data-primary]')?.dispatchEvent("
                 "new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));")

    def run(self, script, *args):
        """Runs the script in the page; a returned promise is awaited."""
        return self.call("POST", f"/session/{self.session}/execute/sync", {"script": script, "args": list(args)},
                         timeout=SCRIPT_TIMEOUT_S + 10)

    def wait_for(self, check, *args):
        """The first truthy value of `check` (a function body over `args`), tried at each change of the page."""
        return self.run("""
            const args = arguments;
            const check = () => { %s };
            return new Promise((resolve) => {
              const attempt = () => {
                const value = check();
                if (value) { observer.disconnect(); resolve(value); }
              };
              const observer = new MutationObserver(attempt);
              observer.observe(document, {subtree: true, childList: true, characterData: true, attributes: true});
              attempt();
            });""" % check, *args)

    def find(self, xpath):
        """The element an XPath names, as a WebDriver reference."""
        found = self.call("POST", f"/session/{self.session}/element", {"using": "xpath", "value": xpath})
        return list(found.values())[0]

    def hover(self, xpath):
        """Moves the pointer to the middle of the element an XPath names; answers its reference."""
        element = self.find(xpath)
        box = self.call("GET", f"/session/{self.session}/element/{element}/rect")
        self.call("POST", f"/session/{self.session}/actions", {"actions": [{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [{"type": "pointerMove", "origin": "viewport",
                         "x": int(box["x"] + box["width"] / 2), "y": int(box["y"] + box["height"] / 2)}]}]})
        return element

    def click(self, xpath):
        """A real click, the pointer over the element first as a user's would be."""
        self.call("POST", f"/session/{self.session}/element/{self.hover(xpath)}/click", {})

    def screenshot(self, name):
        """Saves the window once its motions have ended (or were cut short) and a frame is painted."""
        self.run("const finite = document.getAnimations()"
                 "  .filter((a) => a.effect.getComputedTiming().endTime !== Infinity);"
                 " const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));"
                 " const painted = () => frame().then(frame);"
                 " return Promise.all(finite.map((a) => a.finished.catch(() => {}))).then(painted);")
        os.makedirs(ARTIFACTS, exist_ok=True)
        png = base64.b64decode(self.call("GET", f"/session/{self.session}/screenshot"))
        with open(os.path.join(ARTIFACTS, f"window-{name}.png"), "wb") as f:
            f.write(png)

    def invoke(self, cmd, args=None):
        """One command through the page-side host module: {"ok": value} or {"error": text}."""
        return self.run("return window.__KELPA__.invoke(arguments[0], arguments[1])"
                        ".then((value) => ({ok: value}), (error) => ({error}));", cmd, args or {})

    def answer_keys(self, cmd, args=None):
        """The keys of a command's answer in the order the page receives them."""
        return self.run("return window.__KELPA__.invoke(arguments[0], arguments[1]).then(Object.keys);",
                        cmd, args or {})

    def stop(self):
        """Ends the session, which ends the program."""
        if self.session:
            try:
                self.call("DELETE", f"/session/{self.session}", timeout=20)
            except Exception:
                pass
            self.session = None


def wait_until_no_instance(timeout=30):
    """Waits until no program holds the single-instance name on the session bus.

    A program started while an earlier one is still ending (a session just closed) finds the name
    taken, hands its start to that instance and exits at once, as any second start does; the
    driver would then wait for ever for a browser that is gone."""
    deadline = time.monotonic() + timeout
    while True:
        owned = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:com.kelpa.app"],
                               capture_output=True, text=True, timeout=10).stdout
        if "boolean false" in owned:
            return
        check(time.monotonic() < deadline, "the program did not end with its session")
        time.sleep(0.05)  # the earlier program is still ending


def wait_for_lines(path, count, timeout=20):
    """The lines another process appends to a file, once there are `count` of them."""
    deadline = time.monotonic() + timeout
    while True:
        lines = open(path).read().split() if os.path.exists(path) else []
        if len(lines) >= count or time.monotonic() > deadline:
            return lines
        time.sleep(0.05)  # the handler runs in its own process


def install_browser_stand_in(home):
    """Makes a script the default handler of web links; it appends each address to opened.txt."""
    script = os.path.join(home, "browser.sh")
    with open(script, "w") as f:
        f.write('#!/bin/sh\necho "$1" >> "%s"\n' % os.path.join(home, "opened.txt"))
    os.chmod(script, 0o755)
    applications = os.path.join(home, "data", "applications")
    os.makedirs(applications)
    with open(os.path.join(applications, "browser-stand-in.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Browser\nExec=%s %%u\n"
                "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n" % script)
    os.makedirs(os.path.join(home, "config"), exist_ok=True)
    with open(os.path.join(home, "config", "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/http=browser-stand-in.desktop\n"
                "x-scheme-handler/https=browser-stand-in.desktop\n")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def step(text, started=time.monotonic()):
    print(f"[{time.monotonic() - started:6.1f} s] {text}", flush=True)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def expect_equal(actual, expected, what):
    check(actual == expected, f"{what}: expected {expected!r}, got {actual!r}")

WATCHER = "org.kde.StatusNotifierWatcher"
NOTIFICATIONS = "org.freedesktop.Notifications"
PROPERTIES = "org.freedesktop.DBus.Properties"
WATCHER_TEMPLATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "status_notifier_watcher.py")


def wait_until(check, what, timeout=30):
    """The first truthy value of `check`, tried until `timeout` seconds have passed."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.05)  # the other side runs in its own process


class DesktopStandIns:
    """python3-dbusmock on this test's session bus as the desktop's tray watcher (with a tray host
    registered, or none) and its notification service."""

    def __init__(self, tray_host):
        self.tray_host = tray_host

    def __enter__(self):
        import dbus
        self.bus = dbus.SessionBus()
        mock = [sys.executable, "-m", "dbusmock", "--session", "--template"]
        self.processes = [
            subprocess.Popen(mock + [WATCHER_TEMPLATE, "-p", json.dumps({"host": self.tray_host})],
                             stdout=subprocess.DEVNULL),
            subprocess.Popen(mock + ["notification_daemon"], stdout=subprocess.DEVNULL),
        ]
        wait_until(lambda: self.bus.name_has_owner(WATCHER) and self.bus.name_has_owner(NOTIFICATIONS),
                   "the desktop stand-ins")
        return self

    def __exit__(self, *error):
        for process in self.processes:
            process.terminate()
            process.wait(timeout=20)

    def registered_items(self):
        watcher = self.bus.get_object(WATCHER, "/StatusNotifierWatcher")
        return [str(name) for name in watcher.Get(WATCHER, "RegisteredStatusNotifierItems", dbus_interface=PROPERTIES)]

    def wait_for_item(self, count=1):
        """The bus name of the `count`-th item that registered."""
        return wait_until(lambda: len(self.registered_items()) >= count and self.registered_items()[count - 1],
                          "the tray icon's registration", timeout=120)

    def notifications(self):
        """Every notification shown so far: (title, body)."""
        service = self.bus.get_object(NOTIFICATIONS, "/org/freedesktop/Notifications")
        calls = service.GetCalls(dbus_interface="org.freedesktop.DBus.Mock")
        return [(str(args[3]), str(args[4])) for _, method, args in calls if method == "Notify"]

    def wait_for_notifications(self, count):
        return wait_until(lambda: len(self.notifications()) >= count and self.notifications(),
                          f"{count} notifications")


class TrayItem:
    """The program's tray icon as a tray host sees it: its properties, its menu, its clicks."""

    def __init__(self, bus, name):
        self.item = bus.get_object(name, "/StatusNotifierItem")
        self.menu = bus.get_object(name, "/MenuBar")

    def prop(self, name):
        return self.item.Get("org.kde.StatusNotifierItem", name, dbus_interface=PROPERTIES)

    def left_click(self):
        self.item.Activate(0, 0, dbus_interface="org.kde.StatusNotifierItem")

    def _children(self):
        _, (_, _, children) = self.menu.GetLayout(0, -1, [], dbus_interface="com.canonical.dbusmenu")
        return [(int(child[0]), {str(k): v for k, v in child[1].items()}) for child in children]

    def rows(self):
        """The menu top to bottom: (kind, text, tick), tick None for an item without a check mark."""
        return [(str(props.get("type", "standard")), str(props.get("label", "")),
                 int(props["toggle-state"]) if props.get("toggle-type") == "checkmark" else None)
                for _, props in self._children()]

    def choose(self, text):
        """Chooses a menu item, as a click on it in the opened menu does."""
        import dbus
        item = next(i for i, props in self._children() if props.get("label") == text)
        self.menu.Event(item, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                        dbus_interface="com.canonical.dbusmenu", signature="isvu")


def window_icon_size():
    """The size of the icon the program gave its window, as a window manager reads it."""
    shown = subprocess.run(["xprop", "-name", "Kelpa", "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"],
                           capture_output=True, text=True, timeout=20).stdout
    values = shown.partition("=")[2].split(",")
    return tuple(int(v) for v in values[:2]) if len(values) > 2 else shown.strip()


def scenario_page(driver, kelpa, home, close_tool):
    driver.start(kelpa, ["--automation"])
    page = driver.run("return {href: location.href, root: !!document.getElementById('root'),"
                      " inApp: window.__KELPA_IN_APP__, agent: navigator.userAgent,"
                      " visibility: document.visibilityState};")
    check(page["href"].startswith("kelpa://app/"), f"page origin: {page['href']}")
    check(page["root"], "the page has no #root element")
    expect_equal(page["inApp"], True, "in-app flag")
    check("Windows" in page["agent"], f"user agent without Windows: {page['agent']}")
    expect_equal(page["visibility"], "visible", "window without --hidden")

    # Every HTML page carries the policy, and the policy is in force: an inline script never runs.
    policy = driver.run("return fetch('/index.html').then((r) => r.headers.get('content-security-policy'));")
    check(policy and policy.startswith("default-src 'self'; script-src 'self'"), f"policy: {policy}")
    inline = driver.run("const s = document.createElement('script'); s.textContent = 'window.__inlineRan = true';"
                        " document.head.appendChild(s); return window.__inlineRan === true;")
    expect_equal(inline, False, "inline script under the policy")

    # The page's icons come from the program's own table; a file the table lacks is a plain 404.
    icons = driver.run("return Promise.all([...document.querySelectorAll('link[rel~=icon], link[rel=apple-touch-icon]')]"
                       ".map((link) => fetch(link.href).then((r) =>"
                       " [new URL(link.href).pathname, r.status, r.headers.get('content-type')])));")
    expect_equal(sorted(icons), [["/apple-touch-icon.png", 200, "image/png"], ["/favicon-16x16.png", 200, "image/png"],
                                 ["/favicon-32x32.png", 200, "image/png"], ["/favicon.ico", 200, "image/x-icon"]],
                 "the page's icons")
    expect_equal(driver.run("return fetch('/no-such-file.png').then((r) => r.status, (e) => String(e));"), 404,
                 "a file the table lacks")
    expect_equal(window_icon_size(), (32, 32), "the window's icon")

    config_file = os.path.join(home, "data", "com.kelpa.app", "monitor_config.json")
    wait_until(lambda: os.path.exists(config_file), "the Keep List the page hands over at its start")
    started_with = open(config_file).read()
    check('"monitorEnabled": false' in started_with and '"keepPaths": []' in started_with,
          f"monitor_config.json at the page's start: {started_with!r}")
    cases = [
        ("has_full_disk_access", {}, {"ok": True}),
        ("open_full_disk_access_settings", {}, {"error": "Full Disk Access is a macOS setting."}),
        ("shell_version", {}, {"ok": "0.9.15"}),
        ("Has_full_disk_access", {}, {"error": "Command Has_full_disk_access not found"}),
        ("set_auto_clean_config", {"enabled": True, "intervalDays": -1, "onLowDisk": True, "belowBytes": 1,
                                   "keepPaths": []},
         {"error": "invalid args `intervalDays` for command `set_auto_clean_config`: "
                   "invalid value: integer `-1`, expected u64"}),
        ("set_auto_clean_config", {"enabled": True, "intervalDays": 1.5, "onLowDisk": True, "belowBytes": 1,
                                   "keepPaths": []},
         {"error": "invalid args `intervalDays` for command `set_auto_clean_config`: "
                   "invalid type: floating point `1.5`, expected u64"}),
        ("set_selected_volumes", {}, {"error": "invalid args `paths` for command `set_selected_volumes`: "
                                               "command set_selected_volumes missing required key paths"}),
        ("shell_open_url", {"url": "file:///etc/passwd"}, {"error": "Not allowed to open file:///etc/passwd"}),
    ]
    for cmd, args, expected in cases:
        expect_equal(driver.invoke(cmd, args), expected, cmd)
    # The page's calls are read within the same bounds as kelpa-invoke's lines.
    deep = driver.run("let a = []; for (let i = 0; i < 100; i++) a = [a];"
                      " return window.__KELPA__.invoke('cancel_scan', {paths: a})"
                      ".then((value) => ({ok: value}), (error) => ({error}));")
    expect_equal(deep, {"error": "request nested too deeply: more than 64 levels"}, "a request 100 levels deep")

    # The refused calls above stored nothing (the file is the one the page wrote at its start, when it
    # handed the program its Keep List); a valid one answers the record and writes its file.
    data_folder = os.path.join(home, "data", "com.kelpa.app")
    expect_equal(open(os.path.join(data_folder, "monitor_config.json")).read(), started_with,
                 "monitor_config.json after the refused calls")
    answer = driver.invoke("set_monitor_config", {"enabled": True})["ok"]
    expect_equal(answer["monitorEnabled"], True, "monitorEnabled")
    expect_equal(driver.answer_keys("get_monitor_config"),
                 ["monitorEnabled", "thresholdBytes", "rearmBytes", "renotifyHours", "lastNotifiedAt",
                  "autoCleanEnabled", "autoCleanIntervalDays", "autoCleanOnLowDisk", "autoCleanBelowBytes",
                  "lastAutoCleanAt", "lastAutoCleanBytes", "lastAutoCleanTrigger", "lastAutoCleanHeldAt",
                  "autoCleanRuns", "keepPaths", "unplacedKeepPaths", "autoCleanHeld"],
                 "monitor config keys")
    with open(os.path.join(data_folder, "monitor_config.json")) as f:
        text = f.read()
    check(text.startswith('{\n  "monitorEnabled": true,\n') and text.endswith('"keepPaths": []\n}'),
          f"monitor_config.json: {text!r}")
    expect_equal(driver.invoke("shell_autostart_is_enabled"), {"ok": True}, "start at login after monitoring on")
    expect_equal(driver.invoke("shell_autostart_disable"), {"ok": None}, "autostart disable")
    expect_equal(driver.invoke("shell_autostart_is_enabled"), {"ok": False}, "start at login after disable")

    expect_equal(driver.answer_keys("get_disk_status"), ["total", "free", "used", "percentageUsed", "purgeable"],
                 "disk status keys")
    volumes = driver.invoke("list_volumes")["ok"]
    expect_equal((volumes[0]["path"], volumes[0]["isStartup"]), ("C:\\", True), "startup volume")

    # An event from a worker thread reaches a listener: the scan's first status, then a cancel.
    status = driver.run("""
        return new Promise((resolve) => {
          window.__KELPA__.listen('scan-status', (payload) => {
            resolve(payload);
            window.__KELPA__.invoke('cancel_scan', {});
          }).then(() => window.__KELPA__.invoke('start_scan',
              {skipNodeModules: true, scanSnapshots: false, keepPaths: []}).catch(() => {}));
        });""")
    check(isinstance(status, str) and status, f"scan-status payload: {status!r}")

    # Web links go to the system's default handler (a script standing in for the browser): through
    # the opener service, and on a click that asks for a new window, which the page never opens.
    expect_equal(driver.invoke("shell_open_url", {"url": "https://kelpa.app/help"}), {"ok": None}, "open url")
    driver.run("const a = document.createElement('a'); a.id = 'outside'; a.href = 'https://example.com/x';"
               " a.target = '_blank'; a.textContent = 'outside'; document.body.prepend(a);")
    link = driver.call("POST", f"/session/{driver.session}/element",
                       {"using": "css selector", "value": "#outside"})
    driver.call("POST", f"/session/{driver.session}/element/{list(link.values())[0]}/click", {})
    opened = wait_for_lines(os.path.join(home, "opened.txt"), 2)
    expect_equal(sorted(opened), ["https://example.com/x", "https://kelpa.app/help"], "links handed to the browser")
    check(driver.run("return location.href;").startswith("kelpa://app/"), "the page navigated away")

    # The page's origin never changes, so what it stores survives a restart of the program.
    driver.run("localStorage.setItem('kelpaProbe', 'kept');")
    driver.stop()
    driver.start(kelpa, ["--automation"])
    expect_equal(driver.run("return localStorage.getItem('kelpaProbe');"), "kept", "local storage after a restart")


def scenario_hidden(driver, kelpa, home, close_tool):
    driver.start(kelpa, ["--automation", "--hidden"])
    step("session started")
    expect_equal(driver.run("return document.visibilityState;"), "hidden", "window with --hidden")
    second = subprocess.run([kelpa, "--hidden"], timeout=60, capture_output=True)
    step("second start ended")
    expect_equal(second.returncode, 0, "second start's exit code")
    shown = driver.run("""
        return new Promise((resolve) => {
          if (document.visibilityState === 'visible') return resolve('visible');
          document.addEventListener('visibilitychange', () => resolve(document.visibilityState));
        });""")
    expect_equal(shown, "visible", "first window after a second start")


@contextlib.contextmanager
def running_program(command):
    """The program started as a child of this test, ended when the block is left."""
    program = subprocess.Popen(command)
    try:
        yield program
    finally:
        if program.poll() is None:
            program.terminate()
            program.wait(timeout=30)


def close_window(close_tool):
    """Asks the window to close; answers what it did: "unmapped" or "minimised"."""
    done = subprocess.run([close_tool, "Kelpa"], check=True, timeout=60, capture_output=True, text=True)
    return done.stdout.strip()


def scenario_close(driver, kelpa, home, close_tool):
    # With auto-clean on and a tray host to show the icon, closing hides the window and the program
    # lives on: a second start shows it.
    data_folder = os.path.join(home, "data", "com.kelpa.app")
    os.makedirs(data_folder)
    with open(os.path.join(data_folder, "monitor_config.json"), "w") as f:
        f.write('{"autoCleanEnabled": true}')
    with DesktopStandIns(tray_host=True) as desktop, running_program([kelpa]) as first:
        desktop.wait_for_item()
        expect_equal(close_window(close_tool), "unmapped", "closing with auto-clean on")
        expect_equal(first.poll(), None, "program after closing with auto-clean on")
        expect_equal(subprocess.run([kelpa], timeout=60).returncode, 0, "second start's exit code")
        expect_equal(close_window(close_tool), "unmapped", "closing the window shown again")
        expect_equal(first.poll(), None, "program after the second close")

    # With no tray host, a hidden window could never be reached again: closing minimises it.
    with DesktopStandIns(tray_host=False) as desktop, running_program([kelpa]) as program:
        desktop.wait_for_item()
        expect_equal(close_window(close_tool), "minimised", "closing with no tray host")
        expect_equal(program.poll(), None, "program after closing with no tray host")

    # With monitoring and auto-clean off, closing ends the program with exit code 0.
    os.remove(os.path.join(data_folder, "monitor_config.json"))
    with running_program([kelpa]) as program:
        close_window(close_tool)
        expect_equal(program.wait(timeout=30), 0, "exit code after closing")


# The fixture home's caches: each folder below AppData/Local with its files and their sizes in MB.
FIXTURE_CACHES = {
    "Temp": {"setup.log": 1, "installer.tmp": 1, "build-cache/objects.bin": 1},
    "npm-cache": {"_cacache/content-v2/sha512/blob": 2},
    "Google/Chrome/User Data/Default/Cache": {"Cache_Data/data_1": 3, "Cache_Data/data_2": 1},
}


def local_appdata(home):
    return os.path.join(home, "c", "Users", "ana", "AppData", "Local")


def settle_temp(home):
    """Dates everything in the user's Temp folder a month back: Kelpa leaves out what was written in
    the last day."""
    month_ago = time.time() - 30 * 86400
    for folder, dirs, files in os.walk(os.path.join(local_appdata(home), "Temp")):
        for name in dirs + files:
            os.utime(os.path.join(folder, name), (month_ago, month_ago), follow_symlinks=False)


def make_fixture_home(home):
    for folder, files in FIXTURE_CACHES.items():
        for name, size in files.items():
            path = os.path.join(local_appdata(home), folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(name.encode()[:1] * (size * MB))
    settle_temp(home)


def scan_from_dashboard(driver, kelpa, home):
    """Starts the program over the fixture home, scans from the dashboard and waits for the results."""
    make_fixture_home(home)
    driver.start(kelpa, ["--automation"])
    expect_equal(driver.wait_for("return document.querySelector('.scan-hero-title')?.textContent;"),
                 "Reclaim your disk space", "headline before a scan")
    # A small home is scanned between two looks; an observer sees the scanning view while it lasts.
    driver.run("window.shownSteps = [];"
               " new MutationObserver(() => {"
               "   const step = document.querySelector('.scanning-layout .scanning-headline')?.textContent;"
               "   if (step && step !== window.shownSteps.at(-1)) window.shownSteps.push(step);"
               " }).observe(document, {subtree: true, childList: true, characterData: true});")
    driver.click("//button[normalize-space()='Start Scan']")
    headline = driver.wait_for("const text = document.querySelector('.scan-hero-title')?.textContent;"
                               " return text?.endsWith(' safe to clean') && text;")
    steps = driver.run("return window.shownSteps;")
    check(steps, "the scanning view never showed")
    expect_equal(driver.run("return document.querySelectorAll('.app-notice').length;"), 0, "notices after the scan")
    return headline


def shown_texts(driver, selector):
    return driver.run("return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent);", selector)


def scenario_scan(driver, kelpa, home, close_tool):
    expect_equal(scan_from_dashboard(driver, kelpa, home), "9 MB safe to clean", "headline after the scan")
    expect_equal(shown_texts(driver, ".card-widget .widget-title"), ["System", "Developer & IDEs", "General Apps"],
                 "cards after the scan")
    expect_equal(shown_texts(driver, ".card-widget .widget-size"), ["3 MB", "2 MB", "4 MB"], "card sizes")
    expect_equal(shown_texts(driver, ".header-storage-free"), ["9 MB safe to clean"], "storage bar after the scan")
    driver.run("document.querySelector('.cards-row').scrollIntoView({block: 'end'});")
    driver.screenshot("dashboard-after-scan")


def fixture_files(home, folder):
    """The fixture's files below one cache folder, each with its content as the fixture wrote it."""
    found = {}
    for root, _, names in os.walk(os.path.join(local_appdata(home), folder)):
        for name in names:
            with open(os.path.join(root, name), "rb") as f:
                found[os.path.relpath(os.path.join(root, name), local_appdata(home))] = f.read()
    return found


def scenario_clean(driver, kelpa, home, close_tool):
    scan_from_dashboard(driver, kelpa, home)
    chrome = "Google/Chrome/User Data/Default/Cache"
    chrome_before = fixture_files(home, chrome)
    driver.click("//button[normalize-space()='Review & Clean']")
    rows = driver.wait_for("const rows = [...document.querySelectorAll('.list-item-group > .list-item-card"
                           " .list-item-title')]; return rows.length && rows.map((r) => r.textContent);")
    expect_equal(rows, ["Google Chrome", "User Temp", "npm Cache"], "rows of the free goal")
    expect_equal(shown_texts(driver, ".selected-size-value"), ["9 MB"], "selected before keeping")

    driver.click("//button[@aria-label='Always keep Google Chrome']")
    expect_equal(driver.wait_for("const size = document.querySelector('.selected-size-value').textContent;"
                                 " return size !== '9 MB' && size;"), "5 MB", "selected after keeping")
    # The row is the browser's own folder and no other row is found in it: that folder is what is
    # kept, so no cache the browser makes there later is offered again.
    expect_equal(driver.run("return JSON.parse(localStorage.getItem('kelpaSettings')).keepPaths;"),
                 ["C:\\Users\\ana\\AppData\\Local\\Google\\Chrome\\User Data"],
                 "Keep List")

    driver.click("//div[contains(@class, 'results-footer')]//button[normalize-space()='Clean 5 MB']")
    driver.click("//*[@role='dialog']//button[normalize-space()='Clean 5 MB']")
    expect_equal(driver.wait_for("return document.querySelector('.success-size')?.textContent;"), "5 MB",
                 "freed in the success view")
    expect_equal(shown_texts(driver, ".success-title"), ["freed on your PC"], "success title")
    expect_equal(shown_texts(driver, "[role=dialog] h2"), [], "dialogs over the success view")
    driver.screenshot("success-after-clean")

    # The caches are gone, down to their folders the scan named; what was kept is byte for byte as it was.
    expect_equal(fixture_files(home, "Temp"), {}, "user temp after the clean")
    expect_equal(fixture_files(home, "npm-cache"), {}, "npm cache after the clean")
    check(os.path.isdir(os.path.join(local_appdata(home), "Temp")), "the Temp folder itself was removed")
    check(fixture_files(home, chrome) == chrome_before, "the kept Chrome cache changed")
    trashed = os.path.join(home, "data", "Trash", "files")
    expect_equal(os.listdir(trashed) if os.path.isdir(trashed) else [], [], "caches in the Recycle Bin")
    history = driver.run("return JSON.parse(localStorage.getItem('kelpaCleanHistory'));")
    expect_equal((len(history), history[0]["freedBytes"], history[0]["failed"]), (1, 5 * MB, 0), "history entry")


def scan_results(driver):
    """The results of the last scan, as the page keeps them for the window's session."""
    return driver.run("return JSON.parse(sessionStorage.getItem('scanResults'));")


def scan_again(driver):
    """Starts a scan from the dashboard and waits until it has landed."""
    driver.click("//nav//button[normalize-space()='Dashboard']")
    driver.run("sessionStorage.removeItem('scanResults');")
    driver.click("//button[normalize-space()='Scan Again']")
    # The page stores the results just after it shows them, with no change of the page to wait on.
    wait_until(lambda: driver.run("return document.querySelector('.scan-hero-title')?.textContent"
                                  ".endsWith(' safe to clean') && !!sessionStorage.getItem('scanResults');"),
               "the second scan's results", timeout=SCRIPT_TIMEOUT_S)


def switch_in_settings(driver, label):
    """Clicks a Settings switch and waits until it shows the state the program answered."""
    before = driver.run("const box = document.querySelector(`[role=switch][aria-label=\"${arguments[0]}\"]`);"
                        " box.scrollIntoView({block: 'center'}); return box.checked;", label)
    driver.click(f"//*[@role='switch'][@aria-label='{label}']")
    driver.wait_for("return document.querySelector(`[role=switch][aria-label=\"${args[0]}\"]`).checked"
                    " !== args[1];", label, before)


def scenario_settings(driver, kelpa, home, close_tool):
    # A large file inside a dependency folder: a scan that skips node_modules never sees it.
    big = os.path.join(home, "c", "Users", "ana", "Documents", "app", "node_modules", "bundle.bin")
    os.makedirs(os.path.dirname(big))
    with open(big, "wb") as f:
        f.write(b"b" * (101 * MB))
    scan_from_dashboard(driver, kelpa, home)
    large = lambda: [item["name"] for item in scan_results(driver)["largeFiles"]["items"]]
    expect_equal(large(), [], "large files while node_modules is skipped")

    driver.click("//nav//button[normalize-space()='Settings']")
    titles = driver.wait_for("const t = [...document.querySelectorAll('.settings-card-title')]"
                             ".map((e) => e.textContent); return t.includes('Automatic Cleanup') && t;")
    expect_equal(titles, ["Getting Started", "App Appearance", "Kelpa Safety Guidelines", "Background",
                          "Automatic Cleanup", "Cleaning History", "Software Updates", "Support"], "the Settings cards")
    driver.screenshot("settings")
    switch_in_settings(driver, "Skip Node Modules & Git Repositories")
    expect_equal(driver.run("return JSON.parse(localStorage.getItem('kelpaSettings')).skipNodeModules;"), False,
                 "skipNodeModules stored")
    scan_again(driver)
    expect_equal(large(), ["bundle.bin"], "large files once node_modules is scanned")

    # The page's Keep List reaches the program's auto-clean when the page starts and with every change;
    # the auto-clean switch moves once the program has stored it.
    kept = "C:\\Users\\ana\\Documents\\app"
    driver.run("const s = JSON.parse(localStorage.getItem('kelpaSettings')); s.keepPaths = [arguments[0]];"
               " localStorage.setItem('kelpaSettings', JSON.stringify(s)); location.reload();", kept)
    wait_until(lambda: os.path.exists(os.path.join(home, "data", "com.kelpa.app", "monitor_config.json"))
               and read_monitor_config(home)["keepPaths"] == [kept], "the Keep List in monitor_config.json")
    driver.wait_for("return document.querySelector('.nav-item')")
    driver.click("//nav//button[normalize-space()='Settings']")
    driver.wait_for("return document.querySelector('[aria-label=\"Clean up automatically\"]');")
    expect_equal(read_monitor_config(home)["autoCleanEnabled"], False, "auto-clean before the switch")
    switch_in_settings(driver, "Clean up automatically")
    config = read_monitor_config(home)
    expect_equal((config["autoCleanEnabled"], config["autoCleanIntervalDays"], config["keepPaths"]), (True, 7, [kept]),
                 "monitor_config.json after switching auto-clean on")
    check(config["lastAutoCleanAt"] > 0, "the schedule's start was not stored")
    # The page reads the login switch again once the program has answered, so it turns on a moment later.
    wait_until(lambda: driver.run("return document.querySelector('[aria-label=\"Launch Kelpa at Login\"]').checked;")
               is True, "start at login after auto-clean on")
    pressed = shown_texts(driver, "section[aria-label='Automatic Cleanup'] .theme-btn.active")
    expect_equal(pressed, ["Weekly", "10 GB"], "the pressed choices")
    driver.run("document.querySelector('section[aria-label=\"Automatic Cleanup\"]').scrollIntoView();")
    driver.screenshot("settings-auto-clean")


LOW_DISK = ("Low disk space", "Less than 1 GB free on your startup disk. Open Kelpa to reclaim space.")
# The auto-clean fixture: each file below AppData/Local with its size in bytes.
AUTO_CLEAN_FILES = {
    "Temp/installer.bin": 60_000_000,
    "Temp/kept/notes.txt": 1000,
    "npm-cache/_cacache/blob": 200_000,
    "pnpm/store/v3/package.tgz": 300_000,
    "Google/Chrome/User Data/Default/Cache/Cache_Data/data_1": 400_000,
}


def tray_environment(home):
    """A nearly full disk, the monitor's minute passing in 100 ms, and Chrome running."""
    # The cleaner runs tasklist from System32 of drive C: by its full path.
    system32 = os.path.join(home, "c", "Windows", "System32")
    os.makedirs(system32, exist_ok=True)
    tasklist = os.path.join(system32, "tasklist.exe")
    with open(tasklist, "w") as f:
        f.write('#!/bin/sh\nprintf \'"chrome.exe","4242","Console","1","10,240 K"\\r\\n\'\n')
    os.chmod(tasklist, 0o755)
    return {"KELPA_DISK_FREE": "C=500000000", "KELPA_SLEEP_DIVISOR": "600"}


def read_monitor_config(home):
    with open(os.path.join(home, "data", "com.kelpa.app", "monitor_config.json")) as f:
        return json.load(f)


def scenario_tray(driver, kelpa, home, close_tool):
    for name, size in AUTO_CLEAN_FILES.items():
        path = os.path.join(local_appdata(home), name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"c" * size)
    settle_temp(home)
    data_folder = os.path.join(home, "data", "com.kelpa.app")
    os.makedirs(data_folder)
    with open(os.path.join(data_folder, "monitor_config.json"), "w") as f:
        json.dump({"monitorEnabled": True, "keepPaths": ["C:\\Users\\ana\\AppData\\Local\\Temp\\kept"]}, f)

    with DesktopStandIns(tray_host=True) as desktop:
        driver.start(kelpa, ["--automation", "--hidden"])
        tray = TrayItem(desktop.bus, desktop.wait_for_item())
        step("icon registered")
        expect_equal((tray.prop("Id"), tray.prop("Title"), tray.prop("ToolTip")[2], tray.prop("ItemIsMenu"),
                      tray.prop("Menu")), ("main", "Kelpa", "Kelpa", False, "/MenuBar"), "the icon")
        expect_equal([(int(w), int(h), len(pixels)) for w, h, pixels in tray.prop("IconPixmap")], [(32, 32, 4096)],
                     "the icon's image")
        expect_equal(tray.rows(), [("standard", "Open Kelpa", None), ("standard", "Monitor disk space", 1),
                                   ("separator", "", None), ("standard", "Quit Kelpa", None)], "the menu")

        # The disk is low at the first pass: one notification, and none at the passes after it.
        expect_equal(desktop.wait_for_notifications(1), [LOW_DISK], "notifications at the first pass")
        time.sleep(1)  # ten passes at the test's pace
        expect_equal(desktop.notifications(), [LOW_DISK], "notifications ten passes later")

        # A left click shows the hidden window.
        expect_equal(driver.run("return document.visibilityState;"), "hidden", "window with --hidden")
        driver.run("window.changes = [];"
                   " return window.__KELPA__.listen('monitor-config-changed', (p) => window.changes.push(p))"
                   ".then(() => true);")
        tray.left_click()
        expect_equal(driver.run("""
            return new Promise((resolve) => {
              if (document.visibilityState === 'visible') return resolve('visible');
              document.addEventListener('visibilitychange', () => resolve(document.visibilityState));
            });"""), "visible", "window after a left click")

        # The toggle switches monitoring, saves it, ticks the rebuilt menu and tells the page; switched
        # on again while the disk is low, the next pass notifies once more.
        for enabled, tick in ((False, 0), (True, 1)):
            tray.choose("Monitor disk space")
            wait_until(lambda: tray.rows()[1][2] == tick, f"the menu's tick at {tick}")
            expect_equal(read_monitor_config(home)["monitorEnabled"], enabled, "monitorEnabled in the file")
        expect_equal(driver.wait_for("return window.changes.length === 2 && window.changes;"), [False, True],
                     "monitor-config-changed events")
        expect_equal(desktop.wait_for_notifications(2), [LOW_DISK, LOW_DISK], "notifications once re-armed")
        driver.screenshot("tray-window-shown")

        # Auto-clean on request: the free caches' contents go; the kept file, the costly cache and
        # the running browser's cache stay, and the large run is announced.
        finished = driver.run("""
            return new Promise((resolve) => {
              window.__KELPA__.listen('auto-clean-finished', resolve)
                .then(() => window.__KELPA__.invoke('run_auto_clean_now', {}))
                .then((started) => { if (!started) resolve('not started'); });
            });""")
        expect_equal(finished, True, "auto-clean-finished")
        remaining = sorted(os.path.relpath(os.path.join(root, name), local_appdata(home))
                           for root, _, names in os.walk(local_appdata(home)) for name in names)
        expect_equal(remaining, sorted(["Temp/kept/notes.txt", "pnpm/store/v3/package.tgz",
                                        "Google/Chrome/User Data/Default/Cache/Cache_Data/data_1"]),
                     "files after auto-clean")
        check(os.path.isdir(os.path.join(local_appdata(home), "npm-cache")), "the npm cache folder itself went")
        expect_equal(desktop.notifications()[-1],
                     ("Kelpa cleaned up", "Freed 60.2 MB of caches that rebuild themselves."), "announcement")
        config = driver.invoke("get_monitor_config")["ok"]
        check(config["lastAutoCleanTrigger"] == "manual" and config["lastAutoCleanBytes"] >= 60_200_000,
              f"the run's record: {config}")
        driver.stop()
        wait_until_no_instance()

    # "Quit Kelpa" ends the program with exit code 0, also while monitoring keeps it in the tray.
    with DesktopStandIns(tray_host=True) as desktop, running_program([kelpa, "--hidden"]) as program:
        TrayItem(desktop.bus, desktop.wait_for_item()).choose("Quit Kelpa")
        expect_equal(program.wait(timeout=30), 0, "exit code after Quit Kelpa")


def serve_update_feed(home):
    """An HTTPS feed on loopback offering 0.9.16: the authority, the server's certificate, the signing
    key and the signed package are made here; the program reaches them through the test build's seam."""
    import http.server
    import shutil
    import ssl
    import tarfile
    import threading
    root = os.path.join(home, "update")
    site = os.path.join(root, "site")
    os.makedirs(site)
    at = lambda name: os.path.join(root, name)
    with open(at("san.txt"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\n")
    with open(at("kelpa"), "w") as f:
        f.write("#!/bin/sh\necho 0.9.16\n")
    with tarfile.open(os.path.join(site, "kelpa.tar.gz"), "w:gz") as archive:
        archive.add(at("kelpa"), arcname="kelpa")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    for command in (["openssl", "req", "-x509", *ec, "-days", "2", "-subj", "/CN=Kelpa Test CA",
                     "-keyout", at("ca.key"), "-out", at("ca.pem")],
                    ["openssl", "req", *ec, "-subj", "/CN=127.0.0.1", "-keyout", at("server.key"),
                     "-out", at("server.csr")],
                    ["openssl", "x509", "-req", "-days", "2", "-in", at("server.csr"), "-CA", at("ca.pem"),
                     "-CAkey", at("ca.key"), "-CAcreateserial", "-extfile", at("san.txt"), "-out", at("server.pem")],
                    ["minisign", "-G", "-W", "-p", at("release.pub"), "-s", at("release.key")],
                    # The release's version is what the signature vouches for, in its trusted comment.
                    ["minisign", "-S", "-s", at("release.key"), "-m", os.path.join(site, "kelpa.tar.gz"),
                     "-t", "version:0.9.16", "-x", at("kelpa.minisig")]):
        subprocess.run(command, check=True, capture_output=True, stdin=subprocess.DEVNULL, timeout=60)
    handler = lambda *args: http.server.SimpleHTTPRequestHandler(*args, directory=site)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(at("server.pem"), at("server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"https://127.0.0.1:{server.server_address[1]}"
    read = lambda path: open(path, "rb").read()
    with open(os.path.join(site, "updater.json"), "w") as f:
        json.dump({"version": "0.9.16", "notes": "Faster scans", "pub_date": "2026-12-01T10:00:00Z",
                   "platforms": {"linux-x86_64": {"url": base + "/kelpa.tar.gz",
                                                  "signature": base64.b64encode(read(at("kelpa.minisig"))).decode()}}},
                  f)
    return {"KELPA_TEST_UPDATE_FEED": base + "/updater.json",
            "KELPA_TEST_UPDATE_PUBKEY": base64.b64encode(read(at("release.pub"))).decode(),
            "KELPA_TEST_UPDATE_CA": at("ca.pem")}


def scenario_update(driver, kelpa, home, close_tool):
    import shutil
    # The update replaces the program it runs from: a copy, never the build's own.
    program = os.path.join(home, "app", "kelpa")
    os.makedirs(os.path.dirname(program))
    shutil.copy2(kelpa, program)
    driver.start(program, ["--automation"])
    # The automatic check runs 10 s after start, downloads, verifies and installs without a word.
    notice = driver.wait_for("return document.querySelector('.update-pill')?.textContent;")
    check(notice.startswith("Kelpa v0.9.16 is ready to install"), f"update notice: {notice}")
    with open(program, "rb") as f:
        expect_equal(f.read(), b"#!/bin/sh\necho 0.9.16\n", "the installed program")
    expect_equal(os.listdir(os.path.dirname(program)), ["kelpa"], "what is left beside the program")
    driver.screenshot("update-installed")


def scenario_explorer(driver, kelpa, home, close_tool):
    """Explore Disk in the real program: the home folder listed largest first, a folder opened, a file
    picked and cleaned, which then lies in the real Recycle Bin, not deleted."""
    videos = os.path.join(home, "c", "Users", "ana", "Videos")
    os.makedirs(videos)
    for name, size in {"holiday.mkv": 3, "trailer.mp4": 1}.items():
        with open(os.path.join(videos, name), "wb") as f:
            f.write(name.encode()[:1] * (size * MB))
    driver.start(kelpa, ["--automation"])
    driver.wait_for("return document.querySelector('.nav-item')")
    driver.click("//nav//button[normalize-space()='Explore Disk']")
    labels = "return [...document.querySelectorAll('.explorer-label')].map((e) => e.textContent);"
    driver.wait_for(labels.replace("return ", "const l = ").rstrip(";") + "; return l.includes('Videos') && l;")
    expect_equal(shown_texts(driver, ".explorer-crumb"), ["C:", "Users", "ana"], "crumbs of the home folder")

    driver.click("//button[contains(@class, 'explorer-name')][.//span[text()='Videos']]")
    expect_equal(driver.wait_for(labels.replace("return ", "const l = ").rstrip(";")
                                 + "; return l.includes('holiday.mkv') && l;"),
                 ["holiday.mkv", "trailer.mp4"], "the Videos folder, largest first")
    driver.click("//div[contains(@class, 'explorer-row')][.//span[text()='holiday.mkv']]//label")
    expect_equal(shown_texts(driver, ".explorer-footer-summary"), ["1 selected · 3 MB"], "the pick")
    driver.screenshot("explorer-pick")
    driver.click("//button[normalize-space()='Clean Selected']")
    driver.click("//*[@role='dialog']//button[normalize-space()='Clean 3 MB']")
    expect_equal(driver.wait_for("return document.querySelector('.success-title')?.textContent;"),
                 "moved to the Recycle Bin on your PC", "the success view")

    check(not os.path.exists(os.path.join(videos, "holiday.mkv")), "the picked file is still in its folder")
    check(os.path.exists(os.path.join(videos, "trailer.mp4")), "the file left unpicked is gone")
    trashed = os.path.join(home, "data", "Trash", "files", "holiday.mkv")
    check(os.path.isfile(trashed) and os.path.getsize(trashed) == 3 * MB, "the picked file is not in the Recycle Bin")


SCENARIOS = {"page": scenario_page, "hidden": scenario_hidden, "close": scenario_close, "tray": scenario_tray,
             "scan": scenario_scan, "clean": scenario_clean, "settings": scenario_settings,
             "update": scenario_update, "explorer": scenario_explorer}
# What a scenario adds to the program's environment.
SCENARIO_ENVIRONMENTS = {"tray": tray_environment, "update": serve_update_feed}


def main():
    kelpa, scenario, close_tool = os.path.abspath(sys.argv[1]), sys.argv[2], os.path.abspath(sys.argv[3])
    # The page's helper processes may still write their caches while they end.
    with tempfile.TemporaryDirectory(prefix="kelpa-e2e-", ignore_cleanup_errors=True) as home:
        drive = os.path.join(home, "c")
        os.makedirs(os.path.join(drive, "Users", "ana"))
        # The automatic update check of every run asks a closed port on loopback, never the product's
        # site; the update scenario serves a feed of its own.
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                   KELPA_DRIVES=f"C={drive}", USERPROFILE="C:\\Users\\ana",
                   KELPA_TEST_UPDATE_FEED="https://127.0.0.1:9/updater.json")
        env.update(SCENARIO_ENVIRONMENTS.get(scenario, lambda home: {})(home))
        os.environ.update(env)  # the second start shares the first one's settings
        install_browser_stand_in(home)
        port = free_port()
        log = open(os.path.join(home, "webdriver.log"), "w")
        server = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=env, stdout=log, stderr=log)
        driver = WebDriver(port)
        try:
            driver.wait_ready(time.monotonic() + 20)
            SCENARIOS[scenario](driver, kelpa, home, close_tool)
        finally:
            step("stopping")
            driver.stop()
            server.terminate()
            server.wait(timeout=20)
            step("stopped")
    print(f"{scenario}: ok")


if __name__ == "__main__":
    main()
