#!/usr/bin/env python3
"""Fails when a file under src/ includes a header of a folder that does not lie below its own, or
when a header includes the full JSON library (headers name Json through base/json_fwd.h; the
library's header is compiled only by the sources that build or read values).

The layers, lowest first; folders on one line are peers and may not include each other. The
libraries in CMakeLists.txt link in the same order. A folder missing from the table fails too, so a
new subsystem is placed on purpose.

scanners/ is one library whose files are grouped by family, layered the same way inside it: the
shared pieces at its top level (the catalogue, the item maker) lie below every family, the step table
(scan_steps) above them all.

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
SCANNER_FAMILIES = [
    ["outside"],
    ["locations"],
    ["apps", "projects", "tools", "user_files"],
]
FAMILY_RANK = {family: rank for rank, families in enumerate(SCANNER_FAMILIES) for family in families}
SCANNER_FILE = re.compile(r'^\s*#\s*include\s+"scanners/([^"]*)"', re.M)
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
        if own == "scanners":
            found += family_problems(path, path.relative_to(src / "scanners").parts, text)
    return found


def family_rank(parts: tuple[str, ...]) -> float | None:
    """A scanners file's place: its family's rank, below every family for a shared top-level
    file, above them all for the step table; None for a folder missing from the family table."""
    if len(parts) == 1:
        return len(SCANNER_FAMILIES) if pathlib.Path(parts[0]).stem == "scan_steps" else -1
    return FAMILY_RANK.get(parts[0])


def family_problems(path: pathlib.Path, parts: tuple[str, ...], text: str) -> list[str]:
    own = family_rank(parts)
    if own is None:
        return [f"{path}: family scanners/{parts[0]}/ is not in the family table"]
    found = []
    for match in SCANNER_FILE.finditer(text):
        included = tuple(match.group(1).split("/"))
        other = family_rank(included)
        same_folder = included[:-1] == parts[:-1]
        if other is None or other > own or (other == own and not same_folder):
            found.append(f"{path}: scanners/{'/'.join(parts[:-1]) or '.'} may not include {match.group(0).strip()}")
    return found


def self_test(src: pathlib.Path) -> int:
    planted = [
        ("base/planted.h", '#include "platform/platform.h"\n'),  # one layer up
        ("platform/planted.cpp", '#include "lib/app.h"\n'),  # far above
        ("monitor/planted.cpp", '#include "volumes/volumes.h"\n'),  # a peer
        ("newfolder/planted.h", "\n"),  # not placed in the table
        ("scan/planted.h", "#include <nlohmann/json.hpp>\n"),  # the full JSON library in a header
        ("scanners/apps/planted.cpp", '#include "scanners/tools/agent_sessions.h"\n'),  # a peer family
        ("scanners/outside/planted.cpp", '#include "scanners/locations/cache_targets.h"\n'),  # a family above
        ("scanners/planted.cpp", '#include "scanners/apps/app_leftovers.h"\n'),  # a shared piece over a family
        ("scanners/newfamily/planted.h", "\n"),  # not placed in the family table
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
