#!/usr/bin/env python3
"""The comparison behind bench/scan.sh: one start_scan through kelpa-invoke over the generated
home (drive C: is the folder, the home C:\\Users\\dev) against gdu summing that drive.

A whole scan does not read every folder of the home: it measures the known cache locations and
looks into the projects without sizing the dependency folders of those in use. So gdu runs twice:
over the whole drive, the home and Windows' Temp folder ("gdu"), and over exactly the folders the
scan lists ("gdu-same", every folder the scan never lists given to gdu as one to ignore). Which
folders each side lists is counted once, under strace.

The answers are checked, not only timed. Every category the home is built to fill
(make_dev_home.CATEGORIES) must come back with items, so a scan that skipped a step is not timed as
if it had done it. And against this script's own walk of the home: every folder
row the scan reports must hold the bytes on disk of its files (the smaller of allocated and length,
links not followed, folders counting nothing, a file with several names once where they all lie
in the row and not at all where one lies outside it), and each gdu total must be the disk usage of what it
covers (allocated bytes of files, hard links once, 4,096 bytes per folder). A mismatch fails the benchmark.

A bare walk ("bare-walk", bench/bare_walk.cpp) runs over the same folders as gdu-same: it lists every
folder and reads every entry's metadata (one lstat each), on three threads per core, and does
nothing else. It is a reference for what plain listing costs on this machine, not a lower bound: on
larger homes the scan has matched or beaten it. Its total is checked like gdu's.

The same scan runs again with its repository checks left out ("kelpa-no-git"): the scan reads
repositories in process through libgit2, and bench/no_repositories.c, loaded ahead of it, makes
every repository one that cannot be opened; PATH finds every program it found before but git. So
no repository is read and build output is judged by its tools' marks alone. Its record must equal the scan's but for the build output that only a
repository's ignore file lets the scan offer; the ratio of the two is what asking the
repositories costs.

With BEFORE set to another kelpa-invoke (a build from before a change), that one runs too, in the
same rounds: its record must equal the new one's byte for byte, and both are set against gdu. A build
from before other changes as well answers otherwise elsewhere: BEFORE_SAME=systemJunk,... then
asks only that those categories offer the same paths with the same sizes.

usage: scan_compare.py FOLDER KELPA_INVOKE RUNS [MODES]
"""
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_dev_home  # noqa: E402
import peers  # noqa: E402

REQUEST = {"id": 1, "cmd": "start_scan", "args": {"skipNodeModules": False, "scanSnapshots": False, "keepPaths": []}}
MAX_DEPTH = 16
GDU_FOLDER_BYTES = 4096


def scan_environment(folder, scratch):
    env = {k: v for k, v in os.environ.items() if k not in ("OneDrive", "LOCALAPPDATA", "APPDATA", "USERPROFILE")}
    env.update({"KELPA_DRIVES": f"C={folder}", "USERPROFILE": "C:\\Users\\dev", "HOME": f"{folder}/Users/dev",
                "XDG_DATA_HOME": scratch})
    return env


def answer(output):
    """The scan's categories; when it began (scanStartedAt) differs from run to run and is left out."""
    for line in output.decode().splitlines():
        reply = json.loads(line)
        if reply.get("id") == 1:
            if not reply["ok"]:
                sys.exit(f"the scan failed: {reply['error']}")
            return {key: value for key, value in reply["value"].items() if isinstance(value, dict)}
    sys.exit("the scan gave no answer")


class HomeWalk:
    """Every folder of the home with its direct children's figures, read once with lstat."""

    def __init__(self, home):
        self.home = home
        self.children = {}  # folder => [(path, is_folder, kelpa bytes, disk usage, (dev, ino) or None)]
        self.entries = 0
        stack = [home]
        while stack:
            folder = stack.pop()
            rows = []
            with os.scandir(folder) as listing:
                for entry in listing:
                    st = entry.stat(follow_symlinks=False)
                    self.entries += 1
                    is_folder = stat.S_ISDIR(st.st_mode)
                    allocated = st.st_blocks * 512
                    if stat.S_ISREG(st.st_mode):
                        own = min(allocated, st.st_size)
                    else:
                        own = 0
                    links = (st.st_dev, st.st_ino, st.st_nlink) if st.st_nlink > 1 and not is_folder else None
                    rows.append((entry.path, is_folder, own, allocated, links))
                    if is_folder:
                        stack.append(entry.path)
            self.children[folder] = rows

    def folders(self):
        return self.children.keys()

    def kelpa_bytes(self, folder):
        """A folder as the scan's rows size it: files' bytes on disk down to MAX_DEPTH, a file with
        several names once when every one of them lies there, else not at all (a clean of the
        folder alone would free none of it)."""
        linked = {}
        total = self.own_bytes(folder, 0, linked)
        return total + sum(own for own, names, count in linked.values() if names == count)

    def own_bytes(self, folder, depth, linked):
        total = 0
        for path, is_folder, own, _, links in self.children.get(folder, []):
            if is_folder:
                if depth < MAX_DEPTH:
                    total += self.own_bytes(path, depth + 1, linked)
            elif links:
                names = linked.setdefault(links, [own, 0, links[2]])
                names[1] += 1
            else:
                total += own
        return total

    def disk_usage(self, left_out):
        """The home's disk usage as gdu counts it (files by their allocated bytes, hard links once,
        every folder as 4,096 bytes whatever it holds), less the folders in left_out."""
        seen = set()
        total = GDU_FOLDER_BYTES
        stack = [self.home]
        while stack:
            for path, is_folder, _, allocated, links in self.children[stack.pop()]:
                if is_folder:
                    if path in left_out:
                        continue
                    total += GDU_FOLDER_BYTES
                    stack.append(path)
                elif links is None or links not in seen:
                    if links:
                        seen.add(links)
                    total += allocated
        return total


def listed_folders(command, env, stdin, home, scratch):
    """Runs command once under strace; answers (distinct folders below home it opened, opens)."""
    trace = os.path.join(scratch, "trace")
    source = open(stdin, "rb") if stdin else subprocess.DEVNULL
    subprocess.run(["strace", "-f", "-qq", "-e", "trace=openat", "-e", "signal=none", "-o", trace] + command,
                   stdin=source, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, check=True)
    opened = []
    pattern = re.compile(r'openat\([^,]*, "((?:[^"\\]|\\.)*)"')
    for line in open(trace, errors="replace"):
        found = pattern.search(line)
        if found and "= -1" not in line:
            path = os.path.normpath(found.group(1))
            if (path == home or path.startswith(home + "/")) and os.path.isdir(path) and not os.path.islink(path):
                opened.append(path)
    os.remove(trace)
    return set(opened), len(opened)


def record(output):
    """The answer as the program wrote it, but for when the scan began."""
    for line in output.decode().splitlines():
        reply = json.loads(line)
        if reply.get("id") == 1:
            if isinstance(reply.get("value"), dict):
                reply["value"].pop("scanStartedAt", None)
            return json.dumps(reply, ensure_ascii=False)
    return None


def offered(results, keys):
    """Each named category's items and their rows, as (path, size), in order."""
    return {key: sorted((row["path"], row["size"]) for item in results[key]["items"]
                        for row in [item] + (item.get("subItems") or [])) for key in keys}


def same_as_before(before, now):
    keys = [key for key in os.environ.get("BEFORE_SAME", "").split(",") if key]
    if not keys:
        return record(before) == record(now), "the same record, byte for byte"
    return (offered(answer(before), keys) == offered(answer(now), keys),
            f"the same paths and sizes in {', '.join(keys)}")


def folder_rows(results, folder):
    """(category, Windows path, host path, size) of every folder row the scan reports."""
    for category, value in results.items():
        for item in value["items"]:
            for row in item.get("subItems") or []:
                if row["type"] == "directory":
                    host = folder + row["path"][2:].replace("\\", "/")
                    yield category, row["path"], host, row["size"]


def check_rows(results, folder, walk):
    wrong = [f"{category} {path}: the scan says {size}, the walk {walk.kelpa_bytes(host)}"
             for category, path, host, size in folder_rows(results, folder) if walk.kelpa_bytes(host) != size]
    rows = sum(1 for _ in folder_rows(results, folder))
    print(f"scan: {rows} folder rows checked against the walk, {len(wrong)} differ")
    return wrong


def check_categories(results):
    """Every category the home is built to fill must come back filled, with as many items as the
    home makes where it decides their number."""
    wrong = []
    for key, items, source in make_dev_home.CATEGORIES:
        found = len(results[key]["items"]) if key in results else 0
        if found == 0 or (items is not None and found != items):
            wanted = "at least one" if items is None else str(items)
            wrong.append(f"{key}: {found} items where {source} should give {wanted}")
    print(f"scan: {len(make_dev_home.CATEGORIES)} categories the home fills checked, {len(wrong)} wrong")
    return wrong


def without_git(env, scratch, no_repositories):
    """The scan's environment with no repository opened (the stand-in library loaded first) and a
    PATH of links to every program its own PATH finds but git."""
    programs = os.path.join(scratch, "no-git")
    os.mkdir(programs)
    for folder in env.get("PATH", os.defpath).split(os.pathsep):
        if not os.path.isdir(folder):
            continue
        for name in os.listdir(folder):
            link = os.path.join(programs, name)
            if name != "git" and not os.path.lexists(link):
                os.symlink(os.path.join(folder, name), link)
    return dict(env, PATH=programs, LD_PRELOAD=no_repositories)


# What the scan asks the projects' repositories about: without them it may only offer less.
ASKS_REPOSITORIES = ("buildArtifacts", "projectDeps")


def check_without_git(results, unasked):
    """The scan without git must give the same record but for build output and idle projects'
    dependencies, of which it may only offer less."""
    wrong = [f"{key} differs without git" for key in results if key not in ASKS_REPOSITORIES
             and results[key] != unasked.get(key)]
    counts = []
    for key in ASKS_REPOSITORIES:
        ours = {row["path"] for item in results[key]["items"] for row in [item] + (item.get("subItems") or [])}
        theirs = {row["path"] for item in unasked[key]["items"] for row in [item] + (item.get("subItems") or [])}
        wrong += [f"{key} {path} offered only without git" for path in sorted(theirs - ours)]
        counts.append(f"{key} {len(unasked[key]['items'])} items where the scan asking git offers "
                      f"{len(results[key]['items'])}")
    print("kelpa-no-git: the same record but " + "; ".join(counts))
    return wrong


def gdu_total(output):
    return int(output.decode().split()[0])


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    folder, invoke, runs = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    requested = sys.argv[4] if len(sys.argv) == 5 else None
    # A home just written may not have every block allocated yet, and st_blocks would say so.
    os.sync()
    # The whole drive, not only the home: the scan measures Windows' Temp folder too.
    walk = HomeWalk(folder)
    scratch = tempfile.mkdtemp(prefix="kelpa-bench-scan-")
    request = os.path.join(scratch, "request.json")
    with open(request, "w") as out:
        out.write(json.dumps(REQUEST) + "\n")
    env = scan_environment(folder, scratch)

    listed, opens = listed_folders([invoke], env, request, folder, scratch)
    gdu_listed, gdu_opens = listed_folders(["gdu", "-n", "-p", "-s", folder], None, None, folder, scratch)
    # The scan reaches its locations by path, not by listing the folders above them. gdu-same leaves
    # out every subtree that holds no folder the scan lists, so it lists the scan's folders and the
    # few on the way to them.
    reached = set()
    for path in listed:
        while path not in reached and path.startswith(folder):
            reached.add(path)
            path = os.path.dirname(path)
    reached.add(folder)
    left_out = sorted(f for f in walk.folders() if f not in reached and os.path.dirname(f) in reached)
    print(f"drive C: {folder}, {walk.entries} entries in {len(walk.children)} folders")
    print(f"the scan lists {len(listed)} distinct folders ({opens} listings); gdu lists {len(gdu_listed)} "
          f"({gdu_opens} listings); gdu-same lists {len(reached)}: the scan's and {len(reached) - len(listed)} "
          f"on the way, leaving out {len(left_out)} subtrees")

    # However many they are, the left-out folders go in files, never on a command line, where one
    # argument holds at most 128 KiB: gdu reads them from a configuration file (its ignore-from
    # file would take them as patterns), the bare walk from a list.
    unnamed = [path for path in left_out if not path.isprintable()]
    if unnamed:
        sys.exit(f"gdu cannot be told to leave out {unnamed[0]!r}: give a home whose folder names are text")
    gdu_config = os.path.join(scratch, "gdu-same.yaml")
    with open(gdu_config, "w") as out:
        json.dump({"ignore-dirs": left_out}, out)
    left_out_list = os.path.join(scratch, "left-out")
    with open(left_out_list, "wb") as out:
        out.write(b"".join(os.fsencode(path) + b"\0" for path in left_out))
    gdu_same = ["gdu", "--config-file", gdu_config, "-n", "-p", "-s", "--no-prefix", folder]
    before = os.environ.get("BEFORE")
    tools = [peers.Tool("kelpa", [invoke], env, request)]
    if before:
        tools.append(peers.Tool("kelpa-before", [before], env, request))
    no_repositories = os.path.join(os.path.dirname(os.path.abspath(invoke)), "no_repositories.so")
    tools.append(peers.Tool("kelpa-no-git", [invoke], without_git(env, scratch, no_repositories), request))
    bare_walk = [os.path.join(os.path.dirname(invoke), "bench_bare_walk"), str(3 * os.cpu_count()), folder,
                 left_out_list]
    tools += [
        peers.Tool("bare-walk", bare_walk),
        peers.Tool("gdu", ["gdu", "-n", "-p", "-s", "--no-prefix", folder]),
        peers.Tool("gdu-same", gdu_same),
    ]
    # The scan without git and the bare walk lead too: their ratios to gdu are references beside Kelpa's.
    outputs, time_all = peers.compare(tools, runs, requested, leads=4 if before else 3)
    results = answer(outputs["kelpa"])
    if before:
        same, what = same_as_before(outputs["kelpa-before"], outputs["kelpa"])
        if not same:
            sys.exit(f"the scan's answer differs from the one before the change: not {what}")
        print(f"kelpa-before: {what}")
    found = [f"{key} {len(value['items'])} items {value['size']} B" for key, value in results.items() if value["items"]]
    print("scan found: " + "; ".join(found))
    wrong = check_categories(results) + check_rows(results, folder, walk)
    wrong += check_without_git(results, answer(outputs["kelpa-no-git"]))
    for name, excluded in (("gdu", set()), ("gdu-same", set(left_out)), ("bare-walk", set(left_out))):
        counted, expected = gdu_total(outputs[name]), walk.disk_usage(excluded)
        print(f"{name}: {counted} B on disk, the walk {expected} B")
        if counted != expected:
            wrong.append(f"{name} counted {counted} B where the walk finds {expected} B")
    if wrong:
        sys.exit("answers differ:\n  " + "\n  ".join(wrong[:20]))
    time_all()
    shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
