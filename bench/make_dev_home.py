#!/usr/bin/env python3
"""Builds the deterministic developer home folder that bench/scan.sh scans.

Over 500,000 entries below FOLDER/Users/dev, shaped like a developer's machine: package caches
as large as a working developer's (npm, Yarn, pip, uv, Cargo, Go modules, Gradle, NuGet, Pub, a
Maven repository of 3,600 versions with their remote records, pnpm's store with its global virtual
store of hard links, Go's build cache), browser and editor caches, the Gradle wrapper's
downloads of a Gradle that is gone, the user's Temp folder and, below FOLDER/Windows, Windows' own,
as large as months of installers leave them (90,000 files in all), projects under the folders the scan searches for projects (two in three idle for months, three in
four built), most of them git repositories with the ignore file their tool writes and one commit
of their sources, each kind with its dependencies and the build output its tool leaves, with the
tool's marks where it writes one (Vite's manifest folder, cargo's cache tag, compiler record and
fingerprints, Next.js's build manifest, Python's compiled files and wheels), a Downloads folder of files of every age, large and old
files and a few duplicate copies in Documents and Desktop, an Ollama store and a Hugging Face cache.
Small files hold up to 2 KB (a third of them are empty); the large and old files are allocated
without being written (about 400 MB on disk), since the scan only reads their metadata; the
duplicate copies are written out (about 300 MB of random bytes, the same in every copy), since
the scan reads them whole; model blobs are sparse. The same seed always gives the same home; a
home already built with the same settings is kept. The repositories are made by git itself, in
parallel, with no user or system configuration and fixed dates.

CATEGORIES names the scan's categories this home is built to fill: a whole scan of it must bring
back each of them with items, as many as the home makes where it decides their number.

usage: make_dev_home.py FOLDER
"""
import os
import random
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

from tree_stamp import build_once

SEED = 300_000
MIB = 1 << 20
DAY = 86_400
STAMP = f"kelpa-bench-dev-home seed={SEED} v6\n"

# (folder below the home, files, folders): each tree spreads its files over its folders.
CACHE_TREES = [
    ("AppData/Local/npm-cache/_cacache", 60_000, 4_000),
    ("AppData/Local/Yarn/Cache/v6", 20_000, 1_500),
    ("AppData/Local/pip/cache/http", 15_000, 1_000),
    ("AppData/Local/uv/cache/archive-v0", 15_000, 1_000),
    ("AppData/Local/NuGet/v3-cache", 6_000, 300),
    (".cargo/registry/src/index.crates.io-6f17d22bba15001f", 40_000, 3_000),
    ("go/pkg/mod/github.com", 20_000, 2_000),
    (".gradle/caches/modules-2/files-2.1", 10_000, 800),
    (".nuget/packages", 10_000, 800),
    ("AppData/Local/Google/Chrome/User Data/Default/Cache/Cache_Data", 8_000, 1),
    ("AppData/Roaming/Code/CachedData", 5_000, 200),
]
# Caches laid out as their tools lay them out, as large as a working developer's: files spread over
# the 256 folders of their names' first two hex digits, as pnpm's store and Go's build cache keep
# them, (folder, files).
HASHED_CACHES = [("AppData/Local/pnpm/store/v10/files", 30_000), ("AppData/Local/go-build", 20_000)]
# Beside pnpm's files, the global virtual store that global tools link into, its packages' files
# hard links to the store's (PNPM_LINKS packages of PNPM_LINKED files), and the record of the
# projects that use the store.
PNPM_STORE = "AppData/Local/pnpm/store/v10"
PNPM_LINKS, PNPM_LINKED = 60, 20
PNPM_PROJECTS = 8
# A Maven repository: (group folders, artifacts in each, versions of each); every version folder
# holds the artifact's jar and pom with their checksums and the record of the remote they came
# from, but one in MAVEN_LOCAL_EVERY, installed by hand or built here, which names none.
MAVEN = (300, 4, 3)
MAVEN_LOCAL_EVERY = 97
# Pub's downloads beside the packages activated globally, (folder, files, folders).
PUB_TREES = [("AppData/Local/Pub/Cache/hosted/pub.dev", 8_000, 400), ("AppData/Local/Pub/Cache/git", 1_500, 100),
             ("AppData/Local/Pub/Cache/global_packages", 500, 20)]
# The user's and Windows' Temp folders (below the drive) as months of installers, updates and crash
# dumps leave them: (folder, its own folders, loose files), each folder of its own a small tree of
# TEMP_CHILD files and folders.
TEMPS = [("Users/dev/AppData/Local/Temp", 400, 500), ("Windows/Temp", 200, 200)]
TEMP_CHILD = (150, 15)
TEMP_AGE = 3 * DAY
# A Gradle that is gone: its wrapper downloads beside its caches, nothing written for months.
GRADLE = ".gradle"
GRADLE_AGE = 90 * DAY
# The scan looks for projects only below these folders of the home, with their names spelt so.
PROJECT_ROOTS = ["Projects", "source/repos", "Development"]
PROJECTS = 360
DEPENDENCY_FILES = 240
IDLE_DAYS = 120
COMMIT_DATE = "2024-05-01T12:00:00Z"

# The kinds of project, in turn: (name, what marks the project, the ignore file its tool writes,
# whether it has node_modules). The last kind is no repository.
VITE_IGNORE = "logs\n*.log\nnode_modules\ndist\ndist-ssr\n*.local\n.vscode/*\n!.vscode/extensions.json\n.DS_Store\n"
KINDS = [
    ("vite", "package.json", VITE_IGNORE, True),
    ("webpack", "package.json", "node_modules/\ndist/\n.env\n", True),
    ("cargo", "Cargo.toml", "/target\n", False),
    ("python", "pyproject.toml", "__pycache__/\n*.py[cod]\nbuild/\ndist/\n*.egg-info/\n.venv\n", False),
    ("next", "package.json", "/node_modules\n/.next/\n/out/\n/build\n.env*.local\n", True),
    ("plain", "package.json", None, True),
]


def kind(project):
    return KINDS[project % len(KINDS)]


def is_idle(project):
    """Two projects in three have been idle for IDLE_DAYS."""
    return project % 3 != 0


def is_built(project):
    """Three projects in four hold build output."""
    return project % 4 != 0


def is_monorepo(project):
    """Some Vite projects are workspaces whose packages build libraries of their own."""
    return kind(project)[0] == "vite" and project % 12 == 6


def offers_output(project):
    """Built output is offered where a repository ignores it or its tool marked it: the plain
    projects' dist has neither, and the webpack projects' tracked build scripts are never offered."""
    return is_built(project) and kind(project)[2] is not None


# (category, items, what fills it): what a whole scan of this home must report; items is the number
# of items the home makes for it, None where the scan's grouping decides and at least one will do.
CATEGORIES = [
    ("systemJunk", None, "the user's and Windows' Temp folders"),
    ("developerJunk", None, "the package caches"),
    ("ideJunk", None, "AppData/Roaming/Code/CachedData"),
    ("appJunk", None, "Chrome's cache"),
    ("aiJunk", None, "the Hugging Face cache and the Ollama store"),
    ("projectDeps", sum(is_idle(p) and kind(p)[3] for p in range(PROJECTS)), "the idle projects' node_modules"),
    ("buildArtifacts", sum(map(offers_output, range(PROJECTS))), "the repositories' build output"),
    ("downloadsClutter", None, "Downloads' old files"),
    ("duplicates", 2, "dataset.csv and talk.mp4"),
    ("largeFiles", None, "the large files in Documents, Desktop and Downloads"),
    ("oldFiles", None, "the old files in Documents, Desktop and Downloads"),
] + ([("orphanedCaches", 1, "the Gradle wrapper's downloads")] if shutil.which("gradle") is None else [])


class HomeBuilder:
    def __init__(self, home):
        self.home = home
        self.drive = os.path.dirname(os.path.dirname(home))
        self.rng = random.Random(SEED)
        self.chunk = self.rng.randbytes(2048)

    def folder(self, relative):
        path = os.path.join(self.home, relative)
        os.makedirs(path, exist_ok=True)
        return path

    def small_file(self, path):
        size = 0 if self.rng.random() < 1 / 3 else self.rng.randrange(1, 2048)
        with open(path, "wb") as out:
            out.write(self.chunk[:size])

    def tree(self, relative, files, folders):
        """A tree of `folders` folders up to four deep below relative, the files spread over them."""
        root = self.folder(relative)
        paths = [root]
        while len(paths) < folders:
            parent = self.rng.choice(paths)
            if parent.count(os.sep) - root.count(os.sep) >= 4:
                continue
            path = os.path.join(parent, f"d{len(paths):05d}")
            os.mkdir(path)
            paths.append(path)
        for i in range(files):
            self.small_file(os.path.join(self.rng.choice(paths), f"f{i:06d}"))

    def placed(self, relative, age, fill):
        """A file that fill(out) writes or allocates, last touched `age` seconds ago."""
        path = os.path.join(self.folder(os.path.dirname(relative)), os.path.basename(relative))
        with open(path, "wb") as out:
            fill(out)
        backdate(path, age)

    def allocated(self, relative, length, age):
        """A file whose bytes are allocated but never written: read, it would give zeros without
        touching the disk, so only files the scan never reads are made so."""
        self.placed(relative, age, lambda out: os.posix_fallocate(out.fileno(), 0, length))

    def copies(self, relatives, length, age):
        """Copies of one file of `length` random bytes, written out so that reading them costs
        what reading a user's file does."""
        content = self.rng.randbytes(length)
        for relative in relatives:
            self.placed(relative, age, lambda out: out.write(content))

    def sparse(self, relative, length):
        path = os.path.join(self.folder(os.path.dirname(relative)), os.path.basename(relative))
        with open(path, "wb") as out:
            out.truncate(length)

    def text(self, relative, content):
        path = os.path.join(self.folder(os.path.dirname(relative)), os.path.basename(relative))
        with open(path, "w") as out:
            out.write(content)

    def hashed(self, relative, files):
        """Files named by a hash, each in the folder of its first two hex digits."""
        root = self.folder(relative)
        for prefix in range(256):
            os.mkdir(os.path.join(root, f"{prefix:02x}"))
        for i in range(files):
            digest = self.rng.randbytes(16).hex()
            self.small_file(os.path.join(root, digest[:2], digest[2:] + ("-a" if i % 2 else "-d")))

    def pnpm_links(self):
        """The global virtual store: each package's files are further names of files in the store."""
        stored = sorted(os.path.join(folder, name) for folder, _, names in os.walk(self.folder(PNPM_STORE + "/files"))
                        for name in names)
        for i in range(PNPM_LINKS):
            package = self.folder(f"{PNPM_STORE}/links/@/pkg-{i:03d}/1.0.0/node_modules/pkg-{i:03d}")
            for j, source in enumerate(self.rng.sample(stored, PNPM_LINKED)):
                os.link(source, os.path.join(package, f"file-{j:02d}.js"))

    def maven(self, relative):
        groups, artifacts, versions = MAVEN
        count = 0
        for g in range(groups):
            group = f"{relative}/{['org', 'com', 'io', 'net'][g % 4]}/vendor{g // 4:03d}/lib{g % 7}"
            for a in range(artifacts):
                artifact = f"{group}/part{a}"
                self.text(artifact + "/maven-metadata-central.xml", "<metadata/>\n")
                for v in range(versions):
                    version, name = f"1.{v}.{g % 10}", f"part{a}"
                    folder = f"{artifact}/{version}"
                    files = [f"{name}-{version}.jar", f"{name}-{version}.pom"]
                    for file in files:
                        self.small_file(os.path.join(self.folder(folder), file))
                        self.text(f"{folder}/{file}.sha1", self.rng.randbytes(20).hex())
                    count += 1
                    if count % MAVEN_LOCAL_EVERY == 0:
                        if count % (2 * MAVEN_LOCAL_EVERY) == 0:
                            self.text(folder + "/_remote.repositories", "".join(f"{f}>=\n" for f in files))
                        continue
                    self.text(folder + "/_remote.repositories",
                              "#NOTE: This is a Maven Resolver internal implementation file\n" +
                              "".join(f"{f}>central=\n" for f in files))

    def project(self, p, project):
        name, marker, ignore, dependencies = kind(p)
        self.small_file(os.path.join(self.folder(project), marker))
        if ignore is not None:
            self.text(project + "/.gitignore", ignore)
        self.tree(project + "/src", 30, 4)
        if dependencies:
            self.tree(project + "/node_modules", DEPENDENCY_FILES, 40)
        if name == "webpack":
            for script in ("build.js", "webpack.config.js", "check-versions.js"):
                self.small_file(os.path.join(self.folder(project + "/build"), script))
        if name == "python":
            self.small_file(os.path.join(self.folder(project + "/src/pkg"), "__init__.py"))
        if not is_built(p):
            return
        if name in ("vite", "webpack", "plain"):
            self.tree(project + "/dist/assets", 12, 1)
            self.small_file(os.path.join(self.folder(project + "/dist"), "index.html"))
            if name == "vite":
                self.text(project + "/dist/.vite/manifest.json", '{"index.html": {"file": "assets/index.js"}}')
        if is_monorepo(p):
            for package in ("ui", "core", "utils"):
                self.small_file(os.path.join(self.folder(f"{project}/packages/{package}"), "package.json"))
                self.tree(f"{project}/packages/{package}/dist", 6, 1)
        if name == "cargo":
            self.text(project + "/target/CACHEDIR.TAG", CARGO_TAG)
            self.text(project + "/target/.rustc_info.json", '{"rustc_fingerprint":1,"outputs":{},"successes":{}}')
            self.tree(project + "/target/debug/.fingerprint", 40, 10)
            self.tree(project + "/target/debug/deps", 60, 1)
            self.tree(project + "/target/debug/build", 20, 5)
        if name == "python":
            for i in range(8):
                self.small_file(os.path.join(self.folder(project + "/src/pkg/__pycache__"), f"m{i}.cpython-312.pyc"))
            self.small_file(os.path.join(self.folder(project + "/dist"), "pkg-1.0-py3-none-any.whl"))
            self.small_file(os.path.join(self.folder(project + "/dist"), "pkg-1.0.tar.gz"))
        if name == "next":
            for mark in ("BUILD_ID", "build-manifest.json", "prerender-manifest.json"):
                self.small_file(os.path.join(self.folder(project + "/.next"), mark))
            self.tree(project + "/.next/cache/webpack", 30, 4)
            self.tree(project + "/.next/server/pages", 20, 2)

    def build(self):
        for relative, files, folders in CACHE_TREES + PUB_TREES:
            self.tree(relative, files, folders)
        for relative, files in HASHED_CACHES:
            self.hashed(relative, files)
        self.pnpm_links()
        for i in range(PNPM_PROJECTS):
            self.small_file(os.path.join(self.folder(PNPM_STORE + "/projects"), f"{i:08x}"))
        self.maven(".m2/repository")
        for relative, children, loose in TEMPS:
            temp = os.path.join(self.drive, relative)
            for i in range(children):
                self.tree(os.path.join(temp, f"setup-{i:04d}"), *TEMP_CHILD)
            for i in range(loose):
                self.small_file(os.path.join(temp, f"~tmp{i:04d}.tmp"))
            # Temp offers only what nothing has been written into for a day, folders included.
            backdate_tree(temp, TEMP_AGE)
        self.text(GRADLE + "/wrapper/dists/gradle-8.5-bin/5t9huq95ubn472n8rpzujfbqh/gradle-8.5-bin.zip.ok", "")
        self.tree(GRADLE + "/wrapper/dists/gradle-8.5-bin/5t9huq95ubn472n8rpzujfbqh/gradle-8.5", 400, 40)
        self.text(GRADLE + "/gradle.properties", "org.gradle.daemon=true\n")
        backdate_tree(os.path.join(self.home, GRADLE), GRADLE_AGE)
        projects = [f"{PROJECT_ROOTS[p % len(PROJECT_ROOTS)]}/app-{p:03d}" for p in range(PROJECTS)]
        for p, project in enumerate(projects):
            self.project(p, project)
        with ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
            list(pool.map(commit_sources, [os.path.join(self.home, project) for p, project in enumerate(projects)
                                           if kind(p)[2] is not None]))
        for p, project in enumerate(projects):
            if is_idle(p):
                for folder, _, files in os.walk(os.path.join(self.home, project)):
                    for name in files:
                        backdate(os.path.join(folder, name), IDLE_DAYS * DAY)
        for i in range(300):
            name = f"Downloads/file-{i:03d}.{self.rng.choice(['zip', 'pdf', 'exe', 'msi', 'png'])}"
            self.small_file(os.path.join(self.folder("Downloads"), os.path.basename(name)))
            backdate(os.path.join(self.home, name), self.rng.randrange(0, 4 * 365) * DAY)
        self.allocated("Documents/videos/recording.mkv", 150 * MIB, 10 * DAY)
        self.allocated("Desktop/vm/disk.vhdx", 120 * MIB, 400 * DAY)
        self.allocated("Documents/old/backup-2019.tar", 80 * MIB, 700 * DAY)
        self.allocated("Downloads/setup-big.iso", 60 * MIB, 300 * DAY)
        self.copies(("Downloads/dataset.csv", "Documents/data/dataset.csv", "Desktop/dataset (1).csv"), 40 * MIB,
                    30 * DAY)
        self.copies(("Downloads/talk.mp4", "Documents/talks/talk.mp4"), 90 * MIB, 30 * DAY)
        digest = "5" * 64
        self.sparse(f".ollama/models/blobs/sha256-{digest}", 200 * MIB)
        with open(os.path.join(self.folder(".ollama/models/manifests/registry.ollama.ai/library/tiny"), "latest"),
                  "w") as out:
            out.write('{"config":{"digest":"sha256:' + digest + '"},"layers":[]}')
        self.sparse(f".cache/huggingface/hub/models--acme--tiny/blobs/{digest}", 200 * MIB)


CARGO_TAG = ("Signature: 8a477f597d28d172789f06886806bc55\n# This file is a cache directory tag created by cargo.\n"
             "# For information about cache directory tags see https://bford.info/cachedir/\n")


def commit_sources(project):
    """git init and one commit of what the project's ignore file leaves, as its developer made it."""
    env = dict(os.environ, GIT_CONFIG_NOSYSTEM="1", GIT_CONFIG_GLOBAL="/dev/null", GIT_AUTHOR_DATE=COMMIT_DATE,
               GIT_COMMITTER_DATE=COMMIT_DATE)
    identity = ["-c", "user.name=Dev", "-c", "user.email=dev@example.com", "-c", "init.defaultBranch=main",
                "-c", "commit.gpgSign=false"]
    for args in (["init", "-q"], ["add", "-A"], ["commit", "-q", "-m", "Sources"]):
        subprocess.run(["git"] + identity + ["-C", project] + args, env=env, check=True)


def backdate(path, age):
    when = time.time() - age
    os.utime(path, (when, when))


def backdate_tree(root, age):
    """Everything below root and root itself, folders after what they hold."""
    for folder, _, files in os.walk(root, topdown=False):
        for name in files:
            backdate(os.path.join(folder, name), age)
        backdate(folder, age)


def count_entries(root):
    return sum(len(dirs) + len(files) for _, dirs, files in os.walk(root))


def build(home):
    HomeBuilder(home).build()
    entries = count_entries(os.path.dirname(os.path.dirname(home)))
    if entries < 300_000:
        sys.exit(f"only {entries} entries")
    return entries


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1].rstrip("/")
    entries = build_once(root, STAMP, lambda: build(os.path.join(root, "Users/dev")))
    if entries is not None:
        print(f"built {root}: {entries} entries", file=sys.stderr)


if __name__ == "__main__":
    main()
