#!/usr/bin/env bash
# A whole scan (every step, through kelpa-invoke) of a deterministic developer home of over 300,000
# entries against gdu summing the same home, warm cache, in the same run. Prints what the scan found
# per category, then each tool's median wall time and peak memory over RUNS interleaved runs and
# Kelpa's ratio to gdu.
#
# usage: bench/scan.sh [HOME_FOLDER]   (RUNS=5 by default; the home is built once, ~1.5 GB on disk)
set -euo pipefail
cd "$(dirname "$0")/.."
folder="${1:-${TMPDIR:-/tmp}/kelpa-bench-home}"
runs="${RUNS:-5}"

source bench/timing.sh
build_bench kelpa-invoke
python3 bench/make_dev_home.py "$folder"
python3 bench/scan_compare.py "$folder" build-bench/kelpa-invoke "$runs"
