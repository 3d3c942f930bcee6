#!/usr/bin/env python3
"""The comparison behind bench/duplicates.sh: runs Kelpa's finder, jdupes, rdfind and fdupes on one
set, checks that each finds exactly the planted groups, then times them against each other (fdupes
only once, to check its answer). Every tool considers every file of one byte or more: the set's
files are all long enough for the finder's smallest length, except in the small set, where Kelpa
is given a smallest length of 1 byte.

With BEFORE set to another bench_duplicates (a build from before a change), that one runs too, in
the same rounds: its output must equal the new one's byte for byte, and both are set against the
peers.

usage: duplicates_compare.py SET_FOLDER BENCH_DUPLICATES RUNS [MODES]
"""
import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers  # noqa: E402


def blank_line_groups(text, root):
    """Groups separated by blank lines, one path per line (absolute paths made relative to root)."""
    groups = set()
    for block in text.decode().split("\n\n"):
        paths = [os.path.relpath(p, root) if p.startswith("/") else p for p in block.splitlines() if p]
        if paths:
            groups.add(frozenset(paths))
    return groups


def rdfind_groups(results, root):
    """rdfind's results file: a first occurrence carries a group id, its duplicates the negative."""
    by_id = {}
    for line in open(results):
        if line.startswith("#"):
            continue
        fields = line.rstrip("\n").split(" ", 7)
        by_id.setdefault(abs(int(fields[1])), []).append(os.path.relpath(fields[7], root))
    return {frozenset(paths) for paths in by_id.values()}


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    root, kelpa, runs = os.path.abspath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    requested = sys.argv[4] if len(sys.argv) == 5 else None
    manifest = json.load(open(root + ".json"))
    planted = {frozenset(group) for group in manifest["groups"]}
    scratch = tempfile.mkdtemp(prefix="kelpa-bench-rdfind-")
    results = os.path.join(scratch, "results.txt")
    minimum = ["--minimum", "1"] if manifest["stamp"].split()[1] == "small" else []
    before = os.environ.get("BEFORE")
    tools = [peers.Tool("kelpa", [kelpa] + minimum + [root])]
    if before:
        tools.append(peers.Tool("kelpa-before", [before] + minimum + [root]))
    tools += [
        peers.Tool("jdupes", ["jdupes", "-r", root]),
        peers.Tool("rdfind", ["rdfind", "-dryrun", "true", "-outputname", results, root]),
        peers.Tool("fdupes", ["fdupes", "-r", root], timed=False),
    ]
    print(f"== set: {root} ({manifest['stamp'].split()[1]}), {manifest['files']} files, {len(planted)} planted groups")
    outputs, time_all = peers.compare(tools, runs, requested, leads=2 if before else 1)
    if before and outputs["kelpa-before"] != outputs["kelpa"]:
        sys.exit("the finder's output differs from the one before the change")
    if before:
        print("kelpa-before: the same output, byte for byte")
    found = {
        "kelpa": blank_line_groups(outputs["kelpa"], root),
        "jdupes": blank_line_groups(outputs["jdupes"], root),
        "rdfind": rdfind_groups(results, root),
        "fdupes": blank_line_groups(outputs["fdupes"], root),
    }
    for name, groups in found.items():
        verdict = "the planted groups" if groups == planted else f"{len(groups ^ planted)} groups differ from the planted"
        print(f"{name:<10} found {len(groups)} groups: {verdict}")
    if any(groups != planted for groups in found.values()):
        sys.exit("the tools disagree")
    time_all()
    os.remove(results)
    os.rmdir(scratch)


if __name__ == "__main__":
    main()
