#!/usr/bin/env python3
"""The whole scan of a drive whose only content is a large User Temp folder, as months of
installers and crash dumps leave one: 200,000 files in 20,000 folders, nothing written for three
days, so the whole of it is offered. The Temp rows judge each child by its newest time; this times
what that costs against gdu over the same Temp folder, and, with BEFORE set to an earlier
kelpa-invoke, against that build in the same rounds.

The answers are checked first: every Temp child the scan offers must hold its bytes on disk as a
walk of its own counts them, every child must be offered, an earlier build must offer the same
paths with the same sizes, and gdu's total must be the folder's disk usage.

usage: temp_scan.py FOLDER KELPA_INVOKE RUNS [MODES]   (the drive is built once in FOLDER)
"""
import os
import random
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_dev_home  # noqa: E402
import peers  # noqa: E402
import scan_compare  # noqa: E402

TEMP = "Users/dev/AppData/Local/Temp"
CHILDREN, FILES, FOLDERS = 2_000, 100, 10


def build(drive):
    rng = random.Random(60)
    chunk = bytes(rng.randrange(256) for _ in range(2048))
    temp = os.path.join(drive, TEMP)
    for child in range(CHILDREN):
        root = os.path.join(temp, f"setup-{child:04d}")
        folders = [root]
        os.makedirs(root)
        for i in range(1, FOLDERS):
            folders.append(os.path.join(rng.choice(folders), f"d{i:02d}"))
            os.mkdir(folders[-1])
        for i in range(FILES):
            with open(os.path.join(rng.choice(folders), f"f{i:03d}.tmp"), "wb") as out:
                out.write(chunk[:rng.randrange(2048)])
    make_dev_home.backdate_tree(temp, make_dev_home.TEMP_AGE)
    os.sync()


def offered_children(results):
    return {row["path"]: row["size"] for item in results["systemJunk"]["items"]
            for row in item.get("subItems") or []}


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    drive, invoke, runs = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    requested = sys.argv[4] if len(sys.argv) == 5 else None
    temp = os.path.join(drive, TEMP)
    if not os.path.isdir(temp):
        build(drive)
    walk = scan_compare.HomeWalk(temp)
    print(f"User Temp: {walk.entries} entries in {len(walk.children)} folders")
    scratch = tempfile.mkdtemp(prefix="kelpa-bench-temp-")
    request = os.path.join(scratch, "request.json")
    with open(request, "w") as out:
        out.write(scan_compare.json.dumps(scan_compare.REQUEST) + "\n")
    env = scan_compare.scan_environment(drive, scratch)
    tools = [peers.Tool("kelpa", [invoke], env, request)]
    before = os.environ.get("BEFORE")
    if before:
        tools.append(peers.Tool("kelpa-before", [before], env, request))
    tools.append(peers.Tool("gdu-temp", ["gdu", "-n", "-p", "-s", "--no-prefix", temp]))
    outputs, time_all = peers.compare(tools, runs, requested, leads=2 if before else 1)

    offered = offered_children(scan_compare.answer(outputs["kelpa"]))
    wrong = [f"{path}: the scan says {size}, the walk {walk.kelpa_bytes(drive + path[2:].replace(chr(92), '/'))}"
             for path, size in offered.items()
             if walk.kelpa_bytes(drive + path[2:].replace("\\", "/")) != size]
    if len(offered) != CHILDREN:
        wrong.append(f"the scan offers {len(offered)} Temp children of {CHILDREN}")
    if before and offered_children(scan_compare.answer(outputs["kelpa-before"])) != offered:
        wrong.append("the build before offers other Temp children or sizes")
    counted, expected = scan_compare.gdu_total(outputs["gdu-temp"]), walk.disk_usage(set())
    if counted != expected:
        wrong.append(f"gdu counted {counted} B where the walk finds {expected} B")
    if wrong:
        sys.exit("answers differ:\n  " + "\n  ".join(wrong[:20]))
    print(f"the scan offers all {CHILDREN} Temp children, {sum(offered.values())} B, as the walk counts them"
          + (", and so does the build before" if before else ""))
    time_all()
    shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
