#!/usr/bin/env bash
# The scan's project steps (finding projects, idle dependencies, build output) against gdu sizing
# the same developer home, warm cache, in the same run. Prints each side's median wall time over
# RUNS interleaved runs and Kelpa's ratio to gdu (below 1.0: Kelpa is faster).
#
# usage: bench/projects.sh [TREE_FOLDER]   (RUNS=7 by default; the tree is built once, ~300,000 entries)
set -euo pipefail
cd "$(dirname "$0")/.."
tree="${1:-${TMPDIR:-/tmp}/kelpa-bench-projects}"
runs="${RUNS:-7}"

source bench/timing.sh
build_bench bench_project_steps
python3 bench/make_projects_tree.py "$tree"

declare -A commands=(
  [kelpa]="build-bench/bench_project_steps $tree"
  [gdu]="gdu -n -p -s $tree/Users/dev"
)
order=(kelpa gdu)
echo "tree: $tree/Users/dev, $(find "$tree/Users/dev" | wc -l) entries"
time_commands "$runs"
print_ratios kelpa gdu
