#!/usr/bin/env bash
# Sets up this machine, builds Kelpa and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Neither tests nor benchmarks: the program alone.
bash scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DKELPA_TESTS=OFF -DKELPA_BENCH=OFF
exec build-release/kelpa "$@"
