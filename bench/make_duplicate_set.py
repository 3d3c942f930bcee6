#!/usr/bin/env python3
"""Builds the deterministic file sets that bench/duplicates.sh searches for duplicates.

  large      About 150 files of 10 to 60 MiB (some 5 GB, all of it written out, so a cold run reads
             real bytes from the disk) in 200 folders two levels deep:
               - planted duplicate groups of two to four identical copies;
               - pairs of one length whose first MiB is the same and that differ only in their last bytes;
               - pairs of one length whose first MiB and last block are the same and that differ in the middle;
               - pairs of one length that differ in their first 64 KiB;
               - files whose length no other file has.
  small      100,000 files of 1 byte to 64 KiB of random bytes (about 3.2 GB, written out) in 1,000
             folders two levels deep; one in ten is a copy of another file. Lengths repeat, so most
             files share their length with some other; a few pairs of one length differ only in
             their last byte or their first.
  last-byte  200 files of 16 MiB that are equal but for their last byte (3.2 GB, written out: 1 MiB
             of random bytes at the start, the set's filler after it, a 4 KiB block at the end).

Between a file's head and its patches lies the set's filler, one MiB of random bytes repeated, the
same in every file, so files differ only where the set means them to and no file is sparse.

Only the planted groups are duplicates; they are written, as lists of paths relative to the set's
folder, to FOLDER.json beside the folder. The same seed always gives the same set; a set already
built with the same settings is kept.

usage: make_duplicate_set.py KIND FOLDER
"""
import json
import os
import random
import sys

MIB = 1 << 20
HEAD = 64 * 1024
BLOCK = 4096


class SetBuilder:
    def __init__(self, root, seed, folders):
        self.root = root
        self.rng = random.Random(seed)
        self.filler = random.Random(-seed).randbytes(MIB)
        self.lengths = set()
        self.count = 0
        self.folders = [f"g{a:03d}/s{b}" for a in range(folders[0]) for b in range(folders[1])]
        for folder in self.folders:
            os.makedirs(os.path.join(root, folder), exist_ok=True)

    def unique_length(self, low, high):
        while True:
            length = self.rng.randrange(low, high + 1)
            if length not in self.lengths:
                self.lengths.add(length)
                return length

    def write(self, length, head, patches=()):
        """One file: head at 0, the filler up to its length, then each (offset, bytes) patch in place."""
        relative = f"{self.rng.choice(self.folders)}/f{self.count:06d}.bin"
        self.count += 1
        with open(os.path.join(self.root, relative), "wb") as out:
            out.write(head)
            written = len(head)
            while written < length:
                written += out.write(self.filler[: length - written])
            for offset, data in patches:
                out.seek(offset)
                out.write(data)
        return relative


def build_large(builder):
    rng = builder.rng

    def length():
        return builder.unique_length(10 * MIB, 60 * MIB)

    def content(length):
        return rng.randbytes(HEAD), [(length - BLOCK, rng.randbytes(BLOCK))]

    planted = []
    for _ in range(20):
        n = length()
        head, tail = content(n)
        planted.append(sorted(builder.write(n, head, tail) for _ in range(rng.randrange(2, 5))))
    for _ in range(10):  # equal but for the last bytes
        n = length()
        head, tail = content(n)
        for _ in range(2):
            builder.write(n, head, [(n - 16, rng.randbytes(16))])
    for _ in range(10):  # equal first MiB and last block, different middle
        n = length()
        head, tail = content(n)
        for _ in range(2):
            builder.write(n, head, tail + [(rng.randrange(2 * MIB, n - 2 * MIB), rng.randbytes(BLOCK))])
    for _ in range(5):  # different first 64 KiB
        n = length()
        tail = content(n)[1]
        for _ in range(2):
            builder.write(n, rng.randbytes(HEAD), tail)
    for _ in range(40):
        n = length()
        builder.write(n, *content(n))
    return planted


def build_small(builder):
    rng = builder.rng
    originals = []
    for _ in range(90_000):
        data = rng.randbytes(rng.randrange(1, 64 * 1024 + 1))
        originals.append(builder.write(len(data), data))
    copies = {}
    for _ in range(9_000):
        # Read back rather than kept: the originals would hold some 3 GB of memory.
        path = rng.choice(originals)
        with open(os.path.join(builder.root, path), "rb") as original:
            data = original.read()
        copies.setdefault(path, [path]).append(builder.write(len(data), data))
    for _ in range(500):  # equal but for the last byte, and equal but for the first
        data = rng.randbytes(rng.randrange(2, 64 * 1024 + 1))
        builder.write(len(data), data[:-1] + b"\x00")
        builder.write(len(data), data[:-1] + b"\x01")
        builder.write(len(data), b"\x00" + data[1:])
        builder.write(len(data), b"\x01" + data[1:])
    return [sorted(group) for group in copies.values()]


def build_last_byte(builder):
    head = builder.rng.randbytes(MIB)
    block = builder.rng.randbytes(BLOCK - 1)
    length = 16 * MIB
    for i in range(200):
        builder.write(length, head, [(length - BLOCK, block + bytes([i]))])
    return []


KINDS = {
    # kind: (builder, seed, folders, version)
    "large": (build_large, 18_000, (40, 5), 2),
    "small": (build_small, 100_000, (100, 10), 1),
    "last-byte": (build_last_byte, 200, (1, 1), 2),
}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in KINDS:
        sys.exit(__doc__)
    kind, root = sys.argv[1], sys.argv[2].rstrip("/")
    build, seed, folders, version = KINDS[kind]
    stamp = f"kelpa-duplicate-set {kind} seed={seed} v{version}"
    manifest = root + ".json"
    if os.path.exists(manifest) and json.load(open(manifest)).get("stamp") == stamp:
        return
    if os.path.exists(root) and os.listdir(root):
        sys.exit(f"{root} holds something else; give an empty or new folder")
    os.makedirs(root, exist_ok=True)
    builder = SetBuilder(root, seed, folders)
    planted = build(builder)
    with open(manifest, "w") as out:
        json.dump({"stamp": stamp, "files": builder.count, "groups": planted}, out)


if __name__ == "__main__":
    main()
