#!/usr/bin/env bash
# Sets up this machine, builds everything and runs every test suite: on Linux, then the Windows
# build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# No folder of src/ may include one above its own layer, nor a header the full JSON library; the
# check first proves it can fail.
python3 scripts/check_layers.py --self-test
python3 scripts/check_layers.py
bash scripts/check-version.sh
bash scripts/check-format.sh
# Sanitizers catch memory and undefined-behaviour faults while the suites run; a warning in our own
# code fails the build.
bash scripts/build.sh build -DKELPA_SANITIZE=ON -DKELPA_TEST_SEAMS=ON -DKELPA_WERROR=ON
# A test registered without a time limit of its own (CMakeLists.txt gives each one) gets this.
(cd build && ctest --output-on-failure --timeout 1500 -j "$(nproc)")
bash scripts/test-windows.sh
bash scripts/test-ui.sh
