#!/usr/bin/env bash
# Answer latencies of the commands that only read while a clean removes one folder of 100,000
# files (bench/clean_reads.py), against the same reads on an idle kelpa-invoke, and how often the
# clean told its progress inside that folder. Figures: min, median and max per command; and the
# clean's own time against rm -rf's on the same folder, every folder written out first.
#
# usage: bench/clean_reads.sh [FILES] [--no-scan]   (100000 by default; the folder is made afresh in
# TMPDIR; --no-scan cleans as picks no scan measured, without judging entries by their times)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
build_bench kelpa-invoke
python3 bench/clean_reads.py build-bench/kelpa-invoke "${@:-100000}"
