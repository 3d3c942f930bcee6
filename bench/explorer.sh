#!/usr/bin/env bash
# The disk explorer and the folder-size cache on one deterministic tree (bench/make_tree.py: about
# 200,000 files in 20,000 folders), warm cache, in one run:
#   - explore_path of the tree's root, uncached, as a whole process against `gdu -n -p -s` (median
#     of RUNS interleaved runs; a ratio below 1.0 means the listing is faster);
#   - the same listing from the folder-size cache as a freshly started program gets it (loading
#     prescan_cache.json, written by an indexer pass over the tree, then listing from it), timed
#     as a whole process in the same rounds; and, inside one process, from a cache already in memory;
#   - a full indexer pass at background priority (one thread, with its rests) against a plain walk;
#   - saving and loading a cache of 100,000 folders (well under a second each); peak memory.
#
# usage: bench/explorer.sh [TREE_FOLDER]   (RUNS=7 by default; the tree is built once, ~1.6 GB)
set -euo pipefail
cd "$(dirname "$0")/.."
tree="${1:-${TMPDIR:-/tmp}/kelpa-bench-tree}"
runs="${RUNS:-7}"

source bench/timing.sh
build_bench bench_explorer
python3 bench/make_tree.py "$tree"
# The cache of 100,000 folders is saved where the local data folder of this run lies.
export XDG_DATA_HOME="$(mktemp -d)"
trap 'rm -rf "$XDG_DATA_HOME"' EXIT

build-bench/bench_explorer index "$tree"
echo "prescan_cache.json: $(stat -c %s "$XDG_DATA_HOME/com.kelpa.app/prescan_cache.json") bytes"

declare -A commands=(
  [kelpa_explore]="build-bench/bench_explorer list $tree"
  [kelpa_cached]="build-bench/bench_explorer cached $tree"
  [gdu]="gdu -n -p -s $tree"
)
order=(kelpa_explore kelpa_cached gdu)
echo "tree: $tree ($(find "$tree" | wc -l) entries)"
time_commands "$runs"
print_ratios kelpa_explore gdu
print_ratios kelpa_cached kelpa_explore gdu
build-bench/bench_explorer figures "$tree"
