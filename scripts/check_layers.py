#!/usr/bin/env python3
"""Fails when a file under src/ includes a header of a folder that does not lie below its own, or
when a header includes the full JSON library (headers name Json through base/json_fwd.h; the
library's header is compiled only by the sources that build or read values).

The layers, lowest first; folders on one line are peers and may not include each other. The
libraries in CMakeLists.txt link in the same order. A folder missing from the table fails too, so a
new subsystem is placed on purpose.

    python3 scripts/check_layers.py [src folder]   checks the tree (default: src/ of this checkout)
    python3 scripts/check_layers.py --self-test    plants bad includes in a copy and expects failures
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

LAYERS = [
    ["base"],
    ["platform"],
    ["scan"],
    ["duplicates"],
    ["scanners"],
    ["clean"],
    ["settings"],
    ["monitor", "volumes", "prescan", "update"],
    ["explorer"],
    ["lib"],
    ["shell"],
]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]*"', re.M)
FULL_JSON = re.compile(r'^\s*#\s*include\s+<nlohmann/json\.hpp>', re.M)
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".inc"}
HEADER_SUFFIXES = {".h", ".hpp", ".inc"}


def problems(src: pathlib.Path) -> list[str]:
    found = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        own = path.relative_to(src).parts[0]
        if own not in RANK:
            found.append(f"{path}: folder {own}/ is not in the layer table")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        if path.suffix in HEADER_SUFFIXES and FULL_JSON.search(text):
            found.append(f"{path}: a header includes <nlohmann/json.hpp>; include base/json_fwd.h")
        for match in INCLUDE.finditer(text):
            other = match.group(1)
            if other == own:
                continue
            if other not in RANK:
                found.append(f"{path}: includes {match.group(0).strip()} from a folder not in the layer table")
            elif RANK[other] >= RANK[own]:
                found.append(f"{path}: {own}/ may not include {match.group(0).strip()}")
    return found


def self_test(src: pathlib.Path) -> int:
    planted = [
        ("base/planted.h", '#include "platform/platform.h"\n'),  # one layer up
        ("platform/planted.cpp", '#include "lib/app.h"\n'),  # far above
        ("monitor/planted.cpp", '#include "volumes/volumes.h"\n'),  # a peer
        ("newfolder/planted.h", "\n"),  # not placed in the table
        ("scan/planted.h", "#include <nlohmann/json.hpp>\n"),  # the full JSON library in a header
    ]
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        copy = pathlib.Path(scratch) / "src"
        shutil.copytree(src, copy)
        clean = subprocess.run([sys.executable, __file__, str(copy)], capture_output=True, text=True)
        if clean.returncode != 0:
            print("self-test: the unchanged tree should pass\n" + clean.stdout, file=sys.stderr)
            failures += 1
        for relative, text in planted:
            target = copy / relative
            target.parent.mkdir(exist_ok=True)
            target.write_text(text)
            run = subprocess.run([sys.executable, __file__, str(copy)], capture_output=True, text=True)
            if run.returncode == 0 or relative not in run.stdout:
                print(f"self-test: {relative} was not reported", file=sys.stderr)
                failures += 1
            target.unlink()
    print("layer check self-test: " + ("failed" if failures else "ok"))
    return 1 if failures else 0


def main() -> int:
    args = sys.argv[1:]
    default_src = pathlib.Path(__file__).resolve().parent.parent / "src"
    if args == ["--self-test"]:
        return self_test(default_src)
    src = pathlib.Path(args[0]) if args else default_src
    found = problems(src)
    for line in found:
        print(line)
    if not found:
        print("layer check: ok")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
