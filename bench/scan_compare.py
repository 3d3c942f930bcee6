#!/usr/bin/env python3
"""The comparison behind bench/scan.sh: one start_scan through kelpa-invoke over the generated
home (drive C: is the folder, the home C:\\Users\\dev) against `gdu -n -p -s` of that home.

usage: scan_compare.py FOLDER KELPA_INVOKE RUNS
"""
import json
import os
import sys
import shutil
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers  # noqa: E402

REQUEST = {"id": 1, "cmd": "start_scan", "args": {"skipNodeModules": False, "scanSnapshots": False, "keepPaths": []}}


def scan_environment(folder, scratch):
    env = {k: v for k, v in os.environ.items() if k not in ("OneDrive", "LOCALAPPDATA", "APPDATA", "USERPROFILE")}
    env.update({"KELPA_DRIVES": f"C={folder}", "USERPROFILE": "C:\\Users\\dev", "HOME": f"{folder}/Users/dev",
                "XDG_DATA_HOME": scratch})
    return env


def answer(output):
    for line in output.decode().splitlines():
        reply = json.loads(line)
        if reply.get("id") == 1:
            if not reply["ok"]:
                sys.exit(f"the scan failed: {reply['error']}")
            return reply["value"]
    sys.exit("the scan gave no answer")


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    folder, invoke, runs = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    home = os.path.join(folder, "Users/dev")
    entries = sum(len(dirs) + len(files) for _, dirs, files in os.walk(home))
    scratch = tempfile.mkdtemp(prefix="kelpa-bench-scan-")
    request = os.path.join(scratch, "request.json")
    with open(request, "w") as out:
        out.write(json.dumps(REQUEST) + "\n")
    print(f"home: {home}, {entries} entries")
    outputs = peers.compare([
        ("kelpa", [invoke], scan_environment(folder, scratch), request),
        ("gdu", ["gdu", "-n", "-p", "-s", home], None, None),
    ], runs)
    results = answer(outputs["kelpa"])
    found = [f"{key} {len(value['items'])} items {value['size']} B" for key, value in results.items() if value["items"]]
    print("scan found: " + "; ".join(found))
    print("gdu: " + outputs["gdu"].decode().strip())
    shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
