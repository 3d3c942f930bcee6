#!/usr/bin/env python3
"""Builds the deterministic folder tree that bench/folder_size.sh measures.

About 200,000 files in about 20,000 folders, no folder deeper than 12 levels: mostly small files,
a few hundred medium ones and a few dozen large ones. The same seed always gives the same tree;
a tree already built with the same settings is kept.

usage: make_tree.py FOLDER
"""
import os
import random
import sys

from tree_stamp import build_once

SEED = 20_000
FOLDERS = 20_000
FILES = 200_000
MAX_DEPTH = 12
MEDIUM_FILES = 1_000
LARGE_FILES = 30
STAMP = f"kelpa-bench-tree seed={SEED} folders={FOLDERS} files={FILES}\n"


def build(root):
    rng = random.Random(SEED)
    folders = [(root, 0)]
    while len(folders) < FOLDERS + 1:
        parent, depth = folders[rng.randrange(len(folders))]
        if depth >= MAX_DEPTH:
            continue
        path = os.path.join(parent, f"d{len(folders):05d}")
        os.mkdir(path)
        folders.append((path, depth + 1))

    sizes = [rng.randrange(0, 4096) for _ in range(FILES)]
    for i in rng.sample(range(FILES), MEDIUM_FILES + LARGE_FILES)[:MEDIUM_FILES]:
        sizes[i] = rng.randrange(16 << 10, 512 << 10)
    for i in rng.sample(range(FILES), LARGE_FILES):
        sizes[i] = rng.randrange(4 << 20, 32 << 20)
    chunk = bytes(rng.randrange(256) for _ in range(1 << 20))
    for i, size in enumerate(sizes):
        folder = folders[1 + rng.randrange(FOLDERS)][0]
        with open(os.path.join(folder, f"f{i:06d}.bin"), "wb") as out:
            while size > 0:
                out.write(chunk[: min(size, len(chunk))])
                size -= len(chunk)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    build_once(root, STAMP, lambda: build(root))


if __name__ == "__main__":
    main()
