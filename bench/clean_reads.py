#!/usr/bin/env python3
"""How fast kelpa-invoke answers the commands that only read while a clean removes one folder of
many files: one read at a time, round the five reads, from the clean's first progress event until
the clean answers; the same reads on an idle tool first, for comparison. Also how often
"clean-progress" came inside the folder, and how long the clean takes on its own, with no reads
beside it, against rm -rf removing the same folder.

Every folder is written out to disk (sync) before anything removes it, so no removal is spared the
writing back of files it removes, and each removal must leave its folder gone and, for the cleans,
report the folder's bytes on disk as reclaimed.

Every tenth file has a second name in its folder (both go, and the bytes count once), and each
folder of files was moved into place under another name before the scan, as a build or a package
manager lays its output down: the clean judges each by its times without keeping either.

usage: clean_reads.py KELPA_INVOKE [FILES] [--no-scan]   (FILES=100000 by default, in folders of 500;
       --no-scan: the clean is not told when a scan began, so no entry is judged by its times)
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

# When the scan whose offer is cleaned began: after every folder was written; 0 with --no-scan, a
# clean of picks no scan measured.
SCAN_STARTED_MS = 0
READS = ["get_disk_status", "list_volumes", "explorer_roots", "get_monitor_config", "get_prescan_status"]
PER_FOLDER = 500


class Tool:
    """kelpa-invoke with a reader thread that stamps every line as it arrives."""

    def __init__(self, binary, env):
        self.child = subprocess.Popen([binary], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True)
        self.answers = {}
        self.progress = []  # (arrival, payload) of every "clean-progress"
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        self.next_id = 1

    def read(self):
        for line in self.child.stdout:
            now = time.perf_counter()
            message = json.loads(line)
            with self.changed:
                if message.get("event") == "clean-progress":
                    self.progress.append((now, message["payload"]))
                elif "id" in message:
                    self.answers[message["id"]] = (now, message)
                self.changed.notify_all()

    def send(self, cmd, args=None):
        request_id = self.next_id
        self.next_id += 1
        line = json.dumps({"id": request_id, "cmd": cmd, "args": args or {}}) + "\n"
        # Stamped before it goes: the answer may be read before write() returns here.
        sent = time.perf_counter()
        self.child.stdin.write(line)
        self.child.stdin.flush()
        return request_id, sent

    def wait(self, predicate, timeout=600):
        with self.changed:
            if not self.changed.wait_for(predicate, timeout):
                sys.exit("kelpa-invoke did not answer within %d s" % timeout)

    def ask(self, cmd):
        request_id, sent = self.send(cmd)
        self.wait(lambda: request_id in self.answers)
        arrived, answer = self.answers[request_id]
        if not answer["ok"]:
            sys.exit("%s failed: %s" % (cmd, answer["error"]))
        return arrived - sent

    def close(self):
        self.child.stdin.close()
        return self.child.wait()


def make_folder(top, files):
    """Answers the folder's bytes on disk as a clean counts them (each file's smaller of length and
    allocated bytes, once whatever its names). Every file is dated two days back, as a Temp child
    the scan offers is."""
    content = b"k" * 100
    settled = time.time() - 2 * 86400
    staged = os.path.join(top, "staged")
    for number in range(files):
        if number % PER_FOLDER == 0:
            os.makedirs(staged)
        path = os.path.join(staged, "%d.tmp" % number)
        with open(path, "wb") as f:
            f.write(content)
        os.utime(path, (settled, settled))
        if number % 10 == 0:
            os.link(path, os.path.join(staged, "%d.link" % number))
        if number % PER_FOLDER == PER_FOLDER - 1 or number == files - 1:
            os.utime(staged, (settled, settled))
            os.rename(staged, os.path.join(top, str(number // PER_FOLDER)))
    os.utime(top, (settled, settled))
    unique = {(st.st_dev, st.st_ino): st for st in
              (os.lstat(os.path.join(folder, name)) for folder, _, names in os.walk(top) for name in names)}
    return sum(min(st.st_size, st.st_blocks * 512) for st in unique.values())


def clean_request(tool, selected):
    args = {"paths": [selected], "ignoreSystemWriteFailures": False, "keepPaths": []}
    # As the page asks for a scan's offer: what changed since the scan began is judged entry by entry.
    if SCAN_STARTED_MS:
        args["scanStartedAt"] = SCAN_STARTED_MS
    return tool.send("clean_files", args)


def check_clean(answer, host_folder, expected):
    if not answer["ok"] or answer["value"]["errors"]:
        sys.exit("the clean failed: %s" % json.dumps(answer))
    if os.path.exists(host_folder):
        sys.exit("the clean answered but left %s" % host_folder)
    if answer["value"]["reclaimedBytes"] != expected:
        sys.exit("the clean reclaimed %d bytes of a folder of %d" % (answer["value"]["reclaimedBytes"], expected))


def lone_clean(binary, env, selected, host_folder, expected):
    """A clean of its own on a fresh kelpa-invoke, nothing else asked: answers its seconds from
    request to answer."""
    tool = Tool(binary, env)
    clean_id, sent = clean_request(tool, selected)
    tool.wait(lambda: clean_id in tool.answers)
    done, answer = tool.answers[clean_id]
    check_clean(answer, host_folder, expected)
    if tool.close() != 0:
        sys.exit("kelpa-invoke ended with an error")
    return done - sent


def rm_rf(folder):
    started = time.perf_counter()
    subprocess.run(["rm", "-rf", folder], check=True)
    took = time.perf_counter() - started
    if os.path.exists(folder):
        sys.exit("rm -rf left %s" % folder)
    return took


def figures(name, seconds):
    ms = [s * 1000 for s in seconds]
    print("  %-20s %5d answers   min %7.2f ms   median %7.2f ms   max %7.2f ms"
          % (name, len(ms), min(ms), statistics.median(ms), max(ms)))


def main():
    binary = sys.argv[1]
    numbers = [arg for arg in sys.argv[2:] if arg.isdigit()]
    files = int(numbers[0]) if numbers else 100_000
    root = tempfile.mkdtemp(prefix="kelpa-bench-clean-")
    try:
        home = os.path.join(root, "Users", "ana")
        temp = os.path.join(home, "AppData", "Local", "Temp")
        # The same folder three times: for the clean under reads, the clean alone and rm -rf.
        big, alone, plain = (os.path.join(temp, name) for name in ("big", "alone", "plain"))
        started = time.perf_counter()
        expected = [make_folder(folder, files) for folder in (big, alone, plain)][0]
        os.sync()
        global SCAN_STARTED_MS
        SCAN_STARTED_MS = 0 if "--no-scan" in sys.argv else int(time.time() * 1000)
        print("made 3 folders of %d files of 100 bytes in %d folders each, %d bytes on disk, and wrote them out "
              "in %.1f s" % (files, -(-files // PER_FOLDER), expected, time.perf_counter() - started))
        env = dict(os.environ, KELPA_DRIVES="C=" + root, USERPROFILE="C:\\Users\\ana",
                   XDG_DATA_HOME=os.path.join(root, "xdg"))
        alone_seconds = lone_clean(binary, env, "C:\\Users\\ana\\AppData\\Local\\Temp\\alone", alone, expected)
        # Each removal starts with nothing left to write back from the one before.
        os.sync()
        plain_seconds = rm_rf(plain)
        os.sync()

        tool = Tool(binary, env)
        idle = {cmd: [tool.ask(cmd) for _ in range(20)] for cmd in READS}

        selected = "C:\\Users\\ana\\AppData\\Local\\Temp\\big"
        clean_id, clean_sent = clean_request(tool, selected)
        # Reads start once the clean is under way: its first event inside the folder.
        tool.wait(lambda: any(p["path"] != selected for _, p in tool.progress) or clean_id in tool.answers)
        busy = {cmd: [] for cmd in READS}
        turn = 0
        while clean_id not in tool.answers:
            cmd = READS[turn % len(READS)]
            took = tool.ask(cmd)
            # A read answered after the clean did says nothing about waiting behind it.
            if clean_id not in tool.answers:
                busy[cmd].append(took)
            turn += 1
        clean_done, clean_answer = tool.answers[clean_id]
        check_clean(clean_answer, big, expected)
        if tool.close() != 0:
            sys.exit("kelpa-invoke ended with an error")

        inside = [t for t, p in tool.progress if p["path"] != selected]
        gaps = [(b - a) * 1000 for a, b in zip(inside, inside[1:])]
        print("%d cores, load average %s" % (os.cpu_count(), " ".join(open("/proc/loadavg").read().split()[:3])))
        print("removal of %d files: the clean alone %.2f s, rm -rf %.2f s (the clean takes %.2f of its time)"
              % (files, alone_seconds, plain_seconds, alone_seconds / plain_seconds))
        print("clean under reads: %.2f s, %d bytes reclaimed; %d \"clean-progress\" inside the folder, "
              "%.0f to %.0f ms apart (median %.0f ms)"
              % (clean_done - clean_sent, clean_answer["value"]["reclaimedBytes"], len(inside),
                 min(gaps, default=0), max(gaps, default=0), statistics.median(gaps) if gaps else 0))
        print("reads on an idle tool:")
        for cmd in READS:
            figures(cmd, idle[cmd])
        figures("all reads", [s for cmd in READS for s in idle[cmd]])
        print("reads while the clean removed the folder:")
        for cmd in READS:
            if busy[cmd]:
                figures(cmd, busy[cmd])
        everything = [s for cmd in READS for s in busy[cmd]]
        if not everything:
            sys.exit("the clean ended before a read could be sent; give it more files")
        figures("all reads", everything)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
