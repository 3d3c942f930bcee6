#!/usr/bin/env bash
# A whole scan of a drive holding nothing but a large User Temp folder (200,000 files in 20,000
# folders, three days old) against gdu over that folder, answers checked first: what judging each
# Temp child by its newest time costs the scan.
#
# usage: bench/temp_scan.sh [DRIVE_FOLDER]   (RUNS=5 and MODES="warm cold" by default; the drive is
#                                            built once, ~0.9 GB; BEFORE=path/to/kelpa-invoke times
#                                            an earlier build beside this one)
set -euo pipefail
cd "$(dirname "$0")/.."
folder="${1:-${TMPDIR:-/tmp}/kelpa-bench-temp}"

source bench/timing.sh
build_bench kelpa-invoke
python3 bench/temp_scan.py "$folder" build-bench/kelpa-invoke "${RUNS:-5}" "${MODES:-warm cold}"
