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

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELPA_TESTS=OFF >/dev/null
ninja -C build-bench bench_project_steps >/dev/null
python3 bench/make_projects_tree.py "$tree"

declare -A commands=(
  [kelpa]="build-bench/bench_project_steps $tree"
  [gdu]="gdu -n -p -s $tree/Users/dev"
)
order=(kelpa gdu)
declare -A times

echo "tree: $tree/Users/dev, $(find "$tree/Users/dev" | wc -l) entries"
# The first pass warms the cache and shows what each side counted.
for name in "${order[@]}"; do
  printf '%-6s counts: %s\n' "$name" "$(${commands[$name]} | tr -s ' \t' ' ')"
done
for ((run = 0; run < runs; run++)); do
  for name in "${order[@]}"; do
    start=$EPOCHREALTIME
    ${commands[$name]} >/dev/null
    end=$EPOCHREALTIME
    times[$name]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f ", b - a }')"
  done
done

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $runs runs each"
declare -A medians
for name in "${order[@]}"; do
  medians[$name]=$(median "${times[$name]}")
  printf '%-6s median %6.3f s   (runs: %s)\n' "$name" "${medians[$name]}" "${times[$name]}"
done
awk -v k="${medians[kelpa]}" -v p="${medians[gdu]}" \
  'BEGIN { printf "kelpa / gdu %.2f  (Kelpa %.2fx as fast)\n", k / p, p / k }'
