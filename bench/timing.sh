# The timing that the whole-program benchmarks share, sourced by them. Each sets `commands` (name =>
# command line) and `order` (the names, Kelpa's first), then calls:
#   time_commands RUNS         one warm-up pass that shows what each side counted, then RUNS
#                              interleaved timed rounds, each starting one command further on, so
#                              no command always runs first; prints each median and keeps it in
#                              `medians`
#   print_ratios NAME PEER...  NAME's median over each peer's (below 1.0: NAME is faster)
# and, before that, build_bench TARGET...: the release build of the benchmarks' own programs.

build_bench() {
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELPA_TESTS=OFF >/dev/null
  ninja -C build-bench "$@" >/dev/null
}

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

time_commands() {
  local runs=$1 run name start end i
  declare -gA medians
  local -A times
  for name in "${order[@]}"; do
    printf '%-14s counts: %s\n' "$name" "$(${commands[$name]} | tr -s ' \t' ' ')"
  done
  for ((run = 0; run < runs; run++)); do
    for ((i = 0; i < ${#order[@]}; i++)); do
      name=${order[(run + i) % ${#order[@]}]}
      start=$EPOCHREALTIME
      ${commands[$name]} >/dev/null
      end=$EPOCHREALTIME
      times[$name]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f ", b - a }')"
    done
  done
  echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $runs runs each"
  for name in "${order[@]}"; do
    medians[$name]=$(median "${times[$name]}")
    printf '%-14s median %6.3f s   (runs: %s)\n' "$name" "${medians[$name]}" "${times[$name]}"
  done
}

print_ratios() {
  local name=$1 peer
  shift
  for peer in "$@"; do
    awk -v k="${medians[$name]}" -v p="${medians[$peer]}" -v n="$name" -v q="$peer" \
      'BEGIN { printf "%s / %-5s %.2f  (%s %.2fx as fast)\n", n, q, k / p, n, p / k }'
  done
}
