#!/usr/bin/env python3
"""Builds the deterministic developer home that bench/projects.sh scans.

About 2,000 projects of the kinds the project markers name (npm, Python, Rust, Go, PHP, Ruby,
Flutter, Xcode) spread over the five project roots one to four levels deep, with their
node_modules, .venv, vendor, Pods, target, build and dist folders, git folders and sources, and
folders that hold no project: about 320,000 files and folders in all. Two projects in three have been idle
for months, so their dependencies are measured too. The same seed always gives the same tree; a
tree already built with the same settings is kept.

usage: make_projects_tree.py FOLDER     (the home folder is FOLDER/Users/dev)
"""
import os
import random
import sys
import time

from tree_stamp import build_once

SEED = 15
PROJECTS = 2_000
ROOTS = ["Development", "Projects", "Documents", "Desktop", "source/repos"]
KINDS = [("node", 40), ("python", 20), ("rust", 12), ("go", 8), ("php", 6), ("ruby", 5), ("flutter", 5), ("xcode", 4)]
NOW = int(time.time())
DAY = 86_400
STAMP = f"kelpa-projects-tree seed={SEED} projects={PROJECTS}\n"


class Tree:
    def __init__(self, rng):
        self.rng = rng
        self.entries = 0

    def file(self, path, size=None, mtime=None):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(b"k" * (self.rng.randrange(0, 6000) if size is None else size))
        if mtime is not None:
            os.utime(path, (mtime, mtime))
        self.entries += 1

    def files(self, folder, count, prefix, ext, mtime):
        for i in range(count):
            self.file(os.path.join(folder, f"{prefix}{i:03d}{ext}"), mtime=mtime)

    def packages(self, folder, count, files_each, mtime):
        for p in range(count):
            package = os.path.join(folder, f"pkg{p:03d}")
            self.files(package, files_each, "f", ".js", mtime)
            self.files(os.path.join(package, "lib"), files_each, "l", ".js", mtime)
            self.entries += 2


def project(tree, path, kind, mtime):
    rng = tree.rng
    tree.files(os.path.join(path, "src"), rng.randrange(8, 30), "s", ".src", mtime)
    tree.files(os.path.join(path, "src", "core"), rng.randrange(4, 15), "c", ".src", mtime)
    if rng.random() < 0.7:
        git = os.path.join(path, ".git")
        tree.file(os.path.join(git, "HEAD"), 23, mtime)
        tree.file(os.path.join(git, "index"), 2000, mtime)
        for i in range(rng.randrange(10, 30)):
            tree.file(os.path.join(git, "objects", f"{i:02x}", f"{i:038x}"), mtime=mtime)
    small = lambda lo, hi: rng.randrange(lo, hi)
    if kind == "node":
        tree.file(os.path.join(path, "package.json"), 400, mtime)
        tree.packages(os.path.join(path, "node_modules"), small(6, 24), small(2, 4), mtime)
        tree.files(os.path.join(path, "dist"), small(5, 25), "d", ".js", mtime)
        if rng.random() < 0.3:
            tree.files(os.path.join(path, ".next", "cache"), small(10, 40), "n", ".js", mtime)
    elif kind == "python":
        tree.file(os.path.join(path, rng.choice(["pyproject.toml", "requirements.txt"])), 200, mtime)
        tree.packages(os.path.join(path, ".venv", "lib", "site-packages"), small(5, 18), small(2, 4), mtime)
        tree.files(os.path.join(path, "src", "__pycache__"), small(4, 15), "p", ".pyc", mtime)
        tree.files(os.path.join(path, "build"), small(0, 20), "b", ".o", mtime)
    elif kind == "rust":
        tree.file(os.path.join(path, "Cargo.toml"), 300, mtime)
        for sub in ("deps", "build", "incremental"):
            tree.files(os.path.join(path, "target", "debug", sub), small(12, 42), "t", ".rlib", mtime)
    elif kind == "go":
        tree.file(os.path.join(path, "go.mod"), 100, mtime)
    elif kind == "php":
        tree.file(os.path.join(path, "composer.json"), 300, mtime)
        tree.packages(os.path.join(path, "vendor"), small(6, 18), small(2, 4), mtime)
    elif kind == "ruby":
        tree.file(os.path.join(path, "Gemfile"), 300, mtime)
        tree.packages(os.path.join(path, "vendor", "bundle"), small(6, 18), small(2, 4), mtime)
    elif kind == "flutter":
        tree.file(os.path.join(path, "pubspec.yaml"), 300, mtime)
        tree.files(os.path.join(path, "build", "app"), small(10, 40), "b", ".dill", mtime)
    elif kind == "xcode":
        tree.file(os.path.join(path, "App.xcodeproj", "project.pbxproj"), 3000, mtime)
        tree.file(os.path.join(path, "Podfile"), 200, mtime)
        tree.packages(os.path.join(path, "Pods"), small(6, 18), small(2, 4), mtime)


def build(home):
    rng = random.Random(SEED)
    tree = Tree(rng)
    names = [kind for kind, weight in KINDS for _ in range(weight)]
    for n in range(PROJECTS):
        root = os.path.join(home, ROOTS[rng.randrange(len(ROOTS))])
        groups = [f"group{rng.randrange(12):02d}" for _ in range(rng.randrange(0, 4))]
        path = os.path.join(root, *groups, f"project{n:04d}")
        idle = rng.random() < 0.66
        mtime = NOW - (rng.randrange(45, 900) if idle else rng.randrange(0, 20)) * DAY
        project(tree, path, rng.choice(names), mtime)
    # Folders that hold no project, which the search walks through.
    for n in range(300):
        folder = os.path.join(home, ROOTS[rng.randrange(len(ROOTS))], f"notes{n:03d}", "drafts")
        tree.files(folder, rng.randrange(5, 40), "note", ".txt", None)
    return tree.entries


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    entries = build_once(root, STAMP, lambda: build(os.path.join(root, "Users", "dev")))
    if entries is not None:
        print(f"built {root}: about {entries} files", file=sys.stderr)


if __name__ == "__main__":
    main()
