#!/usr/bin/env python3
"""Builds the deterministic file set that bench/duplicates.sh searches for duplicates.

About 1,200 files of 10 to 60 MiB (some 40 GB in all, yet under 100 MB on disk: each file holds
64 KiB of random bytes at its start and a 4 KiB block at its end, the rest is a sparse hole) in 200
folders two levels deep:
  - planted duplicate groups of two to four identical copies;
  - pairs of one length whose first MiB is the same and that differ only in their last bytes;
  - pairs of one length whose first MiB and last block are the same and that differ in the middle;
  - pairs of one length that differ in their first 64 KiB;
  - files whose length no other file has.
Only the planted groups are duplicates; they are written, as lists of paths relative to the set's
folder, to FOLDER.json beside the folder. The same seed always gives the same set; a set already
built with the same settings is kept.

usage: make_duplicate_set.py FOLDER
"""
import json
import os
import random
import sys

SEED = 18_000
MIB = 1 << 20
HEAD = 64 * 1024
BLOCK = 4096
GROUPS = 160
NEAR_END_PAIRS = 80
MIDDLE_PAIRS = 80
EARLY_PAIRS = 40
UNIQUE = 300
FOLDERS = (40, 5)
STAMP = f"kelpa-duplicate-set seed={SEED} groups={GROUPS} pairs={NEAR_END_PAIRS},{MIDDLE_PAIRS},{EARLY_PAIRS} unique={UNIQUE}"


class SetBuilder:
    def __init__(self, root):
        self.root = root
        self.rng = random.Random(SEED)
        self.lengths = set()
        self.count = 0
        self.folders = [f"g{a:02d}/s{b}" for a in range(FOLDERS[0]) for b in range(FOLDERS[1])]
        for folder in self.folders:
            os.makedirs(os.path.join(root, folder), exist_ok=True)

    def length(self):
        while True:
            length = self.rng.randrange(10 * MIB, 60 * MIB + 1)
            if length not in self.lengths:
                self.lengths.add(length)
                return length

    def write(self, length, head, patches):
        """One file: head at 0, each (offset, bytes) patch in place, a hole everywhere else."""
        relative = f"{self.rng.choice(self.folders)}/f{self.count:05d}.bin"
        self.count += 1
        with open(os.path.join(self.root, relative), "wb") as out:
            out.write(head)
            for offset, data in patches:
                out.seek(offset)
                out.write(data)
            out.truncate(length)
        return relative

    def content(self, length):
        return self.rng.randbytes(HEAD), [(length - BLOCK, self.rng.randbytes(BLOCK))]

    def build(self):
        planted = []
        for _ in range(GROUPS):
            length = self.length()
            head, tail = self.content(length)
            planted.append(sorted(self.write(length, head, tail) for _ in range(self.rng.randrange(2, 5))))
        for _ in range(NEAR_END_PAIRS):
            length = self.length()
            head, tail = self.content(length)
            for _ in range(2):
                self.write(length, head, [(length - 16, self.rng.randbytes(16))])
        for _ in range(MIDDLE_PAIRS):
            length = self.length()
            head, tail = self.content(length)
            for _ in range(2):
                middle = self.rng.randrange(2 * MIB, length - 2 * MIB)
                self.write(length, head, tail + [(middle, self.rng.randbytes(BLOCK))])
        for _ in range(EARLY_PAIRS):
            length = self.length()
            tail = self.content(length)[1]
            for _ in range(2):
                self.write(length, self.rng.randbytes(HEAD), tail)
        for _ in range(UNIQUE):
            length = self.length()
            self.write(length, *self.content(length))
        return planted


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1].rstrip("/")
    manifest = root + ".json"
    if os.path.exists(manifest) and json.load(open(manifest)).get("stamp") == STAMP:
        return
    if os.path.exists(root) and os.listdir(root):
        sys.exit(f"{root} holds something else; give an empty or new folder")
    os.makedirs(root, exist_ok=True)
    builder = SetBuilder(root)
    planted = builder.build()
    with open(manifest, "w") as out:
        json.dump({"stamp": STAMP, "files": builder.count, "groups": planted}, out)


if __name__ == "__main__":
    main()
