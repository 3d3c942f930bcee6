#!/usr/bin/env bash
# The scan's project steps (finding projects, idle dependencies, build output) against gdu sizing
# the same developer home, in the same run, warm and, as root, cold. Prints each side's wall time,
# CPU time and peak memory over RUNS interleaved runs and Kelpa's ratio to gdu (below 1.0: Kelpa is
# faster). Fails unless the steps find every project the tree holds, idle dependencies and build
# output.
#
# usage: bench/projects.sh [TREE_FOLDER]   (RUNS=7 and MODES="warm cold" by default; the tree is
#                                           built once, ~300,000 entries)
set -euo pipefail
cd "$(dirname "$0")/.."
tree="${1:-${TMPDIR:-/tmp}/kelpa-bench-projects}"
runs="${RUNS:-7}"

source bench/timing.sh
build_bench bench_project_steps
python3 bench/make_projects_tree.py "$tree"

# A timing means something only if the steps did their work: every project the tree holds found,
# and idle dependencies and build output reported.
found=$(build-bench/bench_project_steps "$tree")
planted=$(python3 -c 'import sys; sys.path.insert(0, "bench"); import make_projects_tree; print(make_projects_tree.PROJECTS)')
if [[ ! $found =~ ^$planted\ projects,\ [1-9][0-9]*\ idle\ .*,\ [1-9][0-9]*\ with\ build\ output ]]; then
  echo "the project steps found \"$found\" in a tree of $planted projects" >&2
  exit 1
fi

echo "tree: $tree/Users/dev, $(find "$tree/Users/dev" | wc -l) entries"
python3 bench/peers.py "$runs" "${MODES:-warm cold}" kelpa "build-bench/bench_project_steps $tree" \
  gdu "gdu -n -p -s $tree/Users/dev"
