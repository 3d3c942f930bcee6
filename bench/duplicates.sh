#!/usr/bin/env bash
# Kelpa's duplicate finder against jdupes and rdfind on one deterministic set of about 1,200 files
# of 10 to 60 MiB (sparse, under 100 MB on disk), warm cache, in the same run. Checks that all three
# find exactly the planted groups, then prints each tool's median wall time and peak memory over
# RUNS interleaved runs and Kelpa's ratio to each peer.
#
# usage: bench/duplicates.sh [SET_FOLDER]   (RUNS=5 by default; the set is built once)
set -euo pipefail
cd "$(dirname "$0")/.."
set_folder="${1:-${TMPDIR:-/tmp}/kelpa-bench-duplicates}"
runs="${RUNS:-5}"

source bench/timing.sh
build_bench bench_duplicates
python3 bench/make_duplicate_set.py "$set_folder"
python3 bench/duplicates_compare.py "$set_folder" build-bench/bench_duplicates "$runs"
