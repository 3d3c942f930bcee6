#!/usr/bin/env bash
# A whole scan (every step, through kelpa-invoke) of a deterministic developer home of over 300,000
# entries against gdu, over the whole home and over exactly the folders the scan lists, in the same
# run, and a bare walk of those folders (every folder listed, every entry's metadata read, nothing
# else): a reference for what plain listing costs on this machine, not a lower bound (on larger
# homes the scan has matched or beaten it). Checks every answer against a walk of its own first (a mismatch fails) and
# that every category the home is built to fill comes back filled, then times warm and, as root,
# cold runs; prints each tool's wall time, CPU time, peak memory and ratios.
#
# usage: bench/scan.sh [HOME_FOLDER]   (RUNS=5 and MODES="warm cold" by default; the home is
#                                       built once, ~1.6 GB on disk; BEFORE=path/to/kelpa-invoke
#                                       times an earlier build beside this one and checks that
#                                       both give the same record; BEFORE_SAME=systemJunk,... for a
#                                       build older than other changes: see scan_compare.py)
set -euo pipefail
cd "$(dirname "$0")/.."
folder="${1:-${TMPDIR:-/tmp}/kelpa-bench-home}"
runs="${RUNS:-5}"

source bench/timing.sh
build_bench kelpa-invoke bench_bare_walk
# The stand-in that leaves every repository unread, for the scan timed without its repository checks.
cc -O2 -shared -fPIC $(pkg-config --cflags libgit2) -o build-bench/no_repositories.so bench/no_repositories.c
python3 bench/make_dev_home.py "$folder"
python3 bench/scan_compare.py "$folder" build-bench/kelpa-invoke "$runs" "${MODES:-warm cold}"
