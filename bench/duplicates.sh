#!/usr/bin/env bash
# Kelpa's duplicate finder against jdupes, rdfind and fdupes on three deterministic sets, in the same
# run: large files (10 to 60 MiB, written out), 100,000 small files (1 byte to 64 KiB, through the same
# narrowing with a smallest length of 1 byte, as only a benchmark asks) and 200 files of 16 MiB
# equal but for their last byte. Checks that every tool finds exactly the planted groups (a
# mismatch fails), then times warm and, as root, cold runs; prints each tool's wall time, CPU time,
# peak memory and Kelpa's ratios. fdupes, much the slowest on the large set, runs once per set to
# check its answer.
#
# usage: bench/duplicates.sh [SETS_FOLDER] [SET...]   (sets: large small last-byte; RUNS=5 and
#                                                      MODES="warm cold" by default; each set is
#                                                      built once, the small one takes 3.3 GB;
#                                                      BEFORE=path/to/bench_duplicates times an
#                                                      earlier build beside this one and checks
#                                                      that both give the same output)
set -euo pipefail
cd "$(dirname "$0")/.."
sets_folder="${1:-${TMPDIR:-/tmp}/kelpa-bench-duplicates}"
shift || true
sets=("$@")
((${#sets[@]})) || sets=(large small last-byte)
runs="${RUNS:-5}"

source bench/timing.sh
build_bench bench_duplicates
for set in "${sets[@]}"; do
  python3 bench/make_duplicate_set.py "$set" "$sets_folder/$set"
  python3 bench/duplicates_compare.py "$sets_folder/$set" build-bench/bench_duplicates "$runs" "${MODES:-warm cold}"
done
