#!/usr/bin/env bash
# A whole scan's time and peak memory with one small agent transcript against one of 600 MiB and
# one of 3 GiB (sparse; bench/transcripts.py): the label needs only the first lines, so the three
# rows should read alike.
#
# usage: bench/transcripts.sh [RUNS]   (3 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
build_bench kelpa-invoke
python3 bench/transcripts.py build-bench/kelpa-invoke "${1:-3}"
