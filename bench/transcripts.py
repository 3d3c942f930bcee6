#!/usr/bin/env python3
"""What one large agent transcript costs a whole scan: kelpa-invoke scans a small home folder
holding one month-old Claude Code transcript of each size in turn (a small one, then sparse ones of
600 MiB and 3 GiB whose first lines carry the label), and prints each scan's wall time and the
process's peak resident memory, with the label the scan gave. The sparse files cost no disk.

usage: transcripts.py KELPA_INVOKE [RUNS]   (RUNS=3 by default; figures are medians)
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

SIZES = [("10 KiB", 10 << 10), ("600 MiB", 600 << 20), ("3 GiB", 3 << 30)]
MONTH_AGO = 40 * 86400
HEAD = json.dumps({"type": "user", "cwd": "C:\\Users\\ana\\code\\shop"}) + "\n"


def make_home(root, size):
    project = os.path.join(root, "Users", "ana", ".claude", "projects", "-Users-ana-code-shop")
    os.makedirs(project, exist_ok=True)
    transcript = os.path.join(project, "session.jsonl")
    with open(transcript, "wb") as f:
        f.write(HEAD.encode())
        f.write(b"\n" * (min(size, 10 << 10) - len(HEAD)))
        f.truncate(size)
    old = time.time() - MONTH_AGO
    os.utime(transcript, (old, old))


def scan(binary, root):
    """One scan: its wall time, the process's peak resident set in KiB and the sessions' labels."""
    env = dict(os.environ, KELPA_DRIVES="C=" + root, USERPROFILE="C:\\Users\\ana",
               XDG_DATA_HOME=os.path.join(root, "xdg"))
    request = {"id": 1, "cmd": "start_scan",
               "args": {"skipNodeModules": False, "scanSnapshots": False, "keepPaths": []}}
    start = time.perf_counter()
    child = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
    child.stdin.write((json.dumps(request) + "\n").encode())
    child.stdin.close()
    out = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    answer = next(m for m in map(json.loads, out.splitlines()) if m.get("id") == 1)
    if not answer["ok"]:
        sys.exit("start_scan failed: %s" % answer["error"])
    labels = [row["name"] for item in answer["value"]["agentSessions"]["items"] for row in item["subItems"]]
    return seconds, usage.ru_maxrss, labels


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    print("%d cores, load average %s, %d runs each" % (os.cpu_count(), open("/proc/loadavg").read().split()[:3], runs))
    print("%-9s %10s %12s   %s" % ("size", "median s", "peak MiB", "label"))
    for name, size in SIZES:
        with tempfile.TemporaryDirectory() as root:
            make_home(root, size)
            times, peaks, labels = [], [], []
            for _ in range(runs):
                seconds, peak, labels = scan(binary, root)
                times.append(seconds)
                peaks.append(peak)
            print("%-9s %10.3f %12.1f   %s" % (name, statistics.median(times), statistics.median(peaks) / 1024,
                                               "; ".join(labels)))


if __name__ == "__main__":
    main()
