#!/usr/bin/env python3
"""Each known-location row's own cost: a whole scan of a drive whose home holds only that row's
folder, copied from the generated developer home (bench/make_dev_home.py), against an earlier build
(BEFORE=path/to/kelpa-invoke) in the same alternated rounds. A scan of an empty home is timed
beside them, so what a row adds to it shows.

Before timing, each row's drive is scanned once by each build and the bytes each offers there are
printed: a row that offers less than the earlier build (it leaves out what its tool does not
re-create) shows it there.

usage: location_rows.py FOLDER KELPA_INVOKE RUNS [MODES]   (FOLDER holds the developer home, built
                                                           there when missing; the row drives go
                                                           beside it, in FOLDER-rows)
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_dev_home  # noqa: E402
import peers  # noqa: E402
import scan_compare  # noqa: E402
from tree_stamp import build_once  # noqa: E402

# (row, its folders below the home)
ROWS = [
    ("empty home", []),
    (".m2", [".m2"]),
    ("pnpm", ["AppData/Local/pnpm"]),
    ("go-build", ["AppData/Local/go-build"]),
    ("npm-cache", ["AppData/Local/npm-cache"]),
    ("Yarn", ["AppData/Local/Yarn"]),
    ("pip", ["AppData/Local/pip"]),
    ("uv", ["AppData/Local/uv"]),
    ("Pub", ["AppData/Local/Pub"]),
    ("NuGet", ["AppData/Local/NuGet", ".nuget"]),
    ("AppData", ["AppData"]),
]


def row_drive(rows_folder, home, name, relatives):
    drive = os.path.join(rows_folder, name.replace(" ", "-"))
    if not os.path.isdir(drive):
        target = os.path.join(drive + ".part", "Users/dev")
        shutil.rmtree(drive + ".part", ignore_errors=True)
        os.makedirs(target)
        for relative in relatives:
            os.makedirs(os.path.dirname(os.path.join(target, relative)), exist_ok=True)
            subprocess.run(["cp", "-a", os.path.join(home, relative), os.path.join(target, relative)], check=True)
        os.rename(drive + ".part", drive)
    return drive


def offered_bytes(output):
    return sum(value["size"] for value in scan_compare.answer(output).values())


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    folder, invoke, runs = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    requested = sys.argv[4] if len(sys.argv) == 5 else None
    before = os.environ.get("BEFORE")
    build_once(folder, make_dev_home.STAMP, lambda: make_dev_home.build(os.path.join(folder, "Users/dev")))
    home = os.path.join(folder, "Users/dev")
    rows_folder = folder + "-rows"
    scratch = tempfile.mkdtemp(prefix="kelpa-bench-rows-")
    request = os.path.join(scratch, "request.json")
    with open(request, "w") as out:
        out.write(json.dumps(scan_compare.REQUEST) + "\n")
    cases = []
    for name, relatives in ROWS:
        drive = row_drive(rows_folder, home, name, relatives)
        env = scan_compare.scan_environment(drive, scratch)
        tools = [peers.Tool("kelpa", [invoke], env, request)]
        if before:
            tools.append(peers.Tool("before", [before], env, request))
        entries = scan_compare.HomeWalk(drive).entries
        offered = [f"{tool.name} {offered_bytes(peers.run_once(tool)[3])} B" for tool in tools]
        print(f"{name}: {entries} entries; offered: {', '.join(offered)}")
        cases.append((name, entries, tools))
    for mode in peers.modes(requested):
        print(f"-- {mode}: medians of {runs} alternated rounds; {os.cpu_count()} cores, load average "
              f"{' '.join(open('/proc/loadavg').read().split()[:3])} at the start")
        print(f"{'row':<11} {'entries':>7}  {'kelpa s (CPU s)':<22} {'before s (CPU s)':<22} kelpa / before per round")
        for name, entries, tools in cases:
            walls = {tool.name: [] for tool in tools}
            cpus = {tool.name: [] for tool in tools}
            for round_number in range(runs):
                for tool in peers.rotated(tools, round_number):
                    seconds, cpu, _, _ = peers.run_once(tool, cold=(mode == "cold"))
                    walls[tool.name].append(seconds)
                    cpus[tool.name].append(cpu)
            figures = [f"{statistics.median(walls[t.name]):.3f} ({statistics.median(cpus[t.name]):.2f})"
                       for t in tools]
            line = f"{name:<11} {entries:>7}  " + " ".join(f"{f:<22}" for f in figures)
            if before:
                ratios = [a / b for a, b in zip(walls["kelpa"], walls["before"])]
                line += f" {statistics.median(ratios):.2f} ({min(ratios):.2f}-{max(ratios):.2f})"
            print(line, flush=True)
        print(f"load average {' '.join(open('/proc/loadavg').read().split()[:3])} at the end")
    shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
