#!/usr/bin/env bash
# Sets up this machine, builds Kelpa and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DKELPA_TESTS=OFF
exec build-release/kelpa "$@"
