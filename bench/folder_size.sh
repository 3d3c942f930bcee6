#!/usr/bin/env bash
# Kelpa's folder sizing against du and gdu on one deterministic tree, warm cache, in the same run.
# Prints each tool's median wall time over RUNS interleaved runs and Kelpa's ratio to each peer.
#
# usage: bench/folder_size.sh [TREE_FOLDER]   (RUNS=7 by default; the tree is built once, ~1.6 GB)
set -euo pipefail
cd "$(dirname "$0")/.."
tree="${1:-${TMPDIR:-/tmp}/kelpa-bench-tree}"
runs="${RUNS:-7}"

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELPA_TESTS=OFF >/dev/null
ninja -C build-bench bench_folder_size >/dev/null
python3 bench/make_tree.py "$tree"

declare -A commands=(
  [kelpa]="build-bench/bench_folder_size $tree"
  [kelpa_1thread]="build-bench/bench_folder_size $tree 1"
  [du]="du -s -B1 $tree"
  [gdu]="gdu -n -p -s $tree"
)
order=(kelpa kelpa_1thread du gdu)
declare -A times

# The first pass warms the cache and shows what each tool counted.
for name in "${order[@]}"; do
  printf '%-14s counts: %s\n' "$name" "$(${commands[$name]} | tr -s ' \t' ' ')"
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
echo "tree: $tree, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $runs runs each"
declare -A medians
for name in "${order[@]}"; do
  medians[$name]=$(median "${times[$name]}")
  printf '%-14s median %6.3f s   (runs: %s)\n' "$name" "${medians[$name]}" "${times[$name]}"
done
for peer in du gdu; do
  awk -v k="${medians[kelpa]}" -v p="${medians[$peer]}" -v n="$peer" \
    'BEGIN { printf "kelpa / %-5s %.2f  (Kelpa %.2fx as fast)\n", n, k / p, p / k }'
done
