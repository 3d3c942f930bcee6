#!/usr/bin/env python3
"""The real program in a real window, driven through WebKitWebDriver.

    window_test.py KELPA SCENARIO CLOSE_WINDOW

Run under Xvfb and a private D-Bus session (xvfb-run -a dbus-run-session -- ...), so the single
instance of one scenario never meets another's. Scenarios: "page" (the page, commands, events,
errors, settings files), "hidden" ("--hidden" and a second start) and "close" (a close request,
sent by the CLOSE_WINDOW tool the way a window manager sends it).
"""
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request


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
        capabilities = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": binary, "args": args}}}}
        self.session = self.call("POST", "/session", capabilities)["sessionId"]

    def run(self, script, *args):
        """Runs the script in the page; a returned promise is awaited."""
        return self.call("POST", f"/session/{self.session}/execute/sync", {"script": script, "args": list(args)})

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


def scenario_page(driver, kelpa, home, close_window):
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

    # The refused calls above stored nothing; a valid one answers the record and writes its file.
    data_folder = os.path.join(home, "data", "com.kelpa.app")
    check(not os.path.exists(os.path.join(data_folder, "monitor_config.json")), "a refused call wrote settings")
    answer = driver.invoke("set_monitor_config", {"enabled": True})["ok"]
    expect_equal(answer["monitorEnabled"], True, "monitorEnabled")
    expect_equal(driver.answer_keys("get_monitor_config"),
                 ["monitorEnabled", "thresholdBytes", "rearmBytes", "renotifyHours", "lastNotifiedAt",
                  "autoCleanEnabled", "autoCleanIntervalDays", "autoCleanOnLowDisk", "autoCleanBelowBytes",
                  "lastAutoCleanAt", "lastAutoCleanBytes", "lastAutoCleanTrigger", "keepPaths"], "monitor config keys")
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


def scenario_hidden(driver, kelpa, home, close_window):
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


def scenario_close(driver, kelpa, home, close_window):
    # With auto-clean on, closing hides the window and the program lives on: a second start shows it.
    data_folder = os.path.join(home, "data", "com.kelpa.app")
    os.makedirs(data_folder)
    with open(os.path.join(data_folder, "monitor_config.json"), "w") as f:
        f.write('{"autoCleanEnabled": true}')
    first = subprocess.Popen([kelpa])
    try:
        subprocess.run([close_window, "Kelpa"], check=True, timeout=60)
        expect_equal(first.poll(), None, "program after closing with auto-clean on")
        expect_equal(subprocess.run([kelpa], timeout=60).returncode, 0, "second start's exit code")
        subprocess.run([close_window, "Kelpa"], check=True, timeout=60)  # shown again, so closable again
        expect_equal(first.poll(), None, "program after the second close")
    finally:
        first.terminate()
        first.wait(timeout=30)

    # With monitoring and auto-clean off, closing ends the program with exit code 0.
    os.remove(os.path.join(data_folder, "monitor_config.json"))
    program = subprocess.Popen([kelpa])
    try:
        subprocess.run([close_window, "Kelpa"], check=True, timeout=60)
        expect_equal(program.wait(timeout=30), 0, "exit code after closing")
    finally:
        if program.poll() is None:
            program.kill()


SCENARIOS = {"page": scenario_page, "hidden": scenario_hidden, "close": scenario_close}


def main():
    kelpa, scenario, close_window = os.path.abspath(sys.argv[1]), sys.argv[2], os.path.abspath(sys.argv[3])
    # WebKit's helper processes may still be writing their caches as the folder goes.
    with tempfile.TemporaryDirectory(prefix="kelpa-e2e-", ignore_cleanup_errors=True) as home:
        drive = os.path.join(home, "c")
        os.makedirs(os.path.join(drive, "Users", "tester"))
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                   KELPA_DRIVES=f"C={drive}", USERPROFILE="C:\\Users\\tester")
        os.environ.update(env)  # the second start shares the first one's settings
        install_browser_stand_in(home)
        port = free_port()
        log = open(os.path.join(home, "webdriver.log"), "w")
        server = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=env, stdout=log, stderr=log)
        driver = WebDriver(port)
        try:
            driver.wait_ready(time.monotonic() + 20)
            SCENARIOS[scenario](driver, kelpa, home, close_window)
        finally:
            step("stopping")
            driver.stop()
            server.terminate()
            server.wait(timeout=20)
            step("stopped")
    print(f"{scenario}: ok")


if __name__ == "__main__":
    main()
