#!/usr/bin/env bash
# Kelpa's folder sizing against du and gdu on one deterministic tree, warm cache, in the same run.
# Prints each tool's median wall time over RUNS interleaved runs and Kelpa's ratio to each peer.
#
# usage: bench/folder_size.sh [TREE_FOLDER]   (RUNS=7 by default; the tree is built once, ~1.6 GB)
set -euo pipefail
cd "$(dirname "$0")/.."
tree="${1:-${TMPDIR:-/tmp}/kelpa-bench-tree}"
runs="${RUNS:-7}"

source bench/timing.sh
build_bench bench_folder_size
python3 bench/make_tree.py "$tree"

declare -A commands=(
  [kelpa]="build-bench/bench_folder_size $tree"
  [kelpa_1thread]="build-bench/bench_folder_size $tree 1"
  [du]="du -s -B1 $tree"
  [gdu]="gdu -n -p -s $tree"
)
order=(kelpa kelpa_1thread du gdu)
echo "tree: $tree"
time_commands "$runs"
print_ratios kelpa du gdu
