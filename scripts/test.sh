#!/usr/bin/env bash
# Sets up this machine, builds everything and runs every test suite: the Linux build and its suites,
# the Windows build under Wine, and the front end's suites. Prints each stage's time at the end.
#
# The stages overlap where they share nothing: the Windows lane (its sources fetched, its build at a
# lower priority, so it takes only the cores the Linux build and suites leave, then its suites under
# Wine once the Linux suites have ended) runs beside the Linux lane from the start, and the front
# end's suites beside the Linux suites once the Linux build, whose kelpa-invoke they drive, is
# there. Each lane's output is shown whole when it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT

export KELPA_STAGES="$logs/stages"
source scripts/stage.sh

# lane NAME COMMAND...: runs COMMAND in the background with its output in a file of its own.
lane() {
  local name="$1"
  shift
  ("$@") >"$logs/$name.log" 2>&1 &
  echo $! >"$logs/$name.pid"
}

# finish NAME: waits for the lane, shows its output, and says whether it passed.
finish() {
  local name="$1" status=0
  wait "$(cat "$logs/$name.pid")" || status=$?
  echo "===== $name ($( ((status)) && echo "failed: $status" || echo passed)) ====="
  cat "$logs/$name.log"
  return "$status"
}

linux_suites() {
  # A test registered without a time limit of its own (CMakeLists.txt gives each one) gets this.
  (cd build && ctest --output-on-failure --timeout 1500 -j "$(nproc)")
}

# The suites under Wine wait for the Linux suites, so the two never compete for the cores while
# their time limits run; the Windows build goes on meanwhile.
export KELPA_WINE_SUITES_AFTER="$logs/linux-suites-ended"
linux_lane() {
  local status=0
  stage "Linux suites" linux_suites || status=$?
  touch "$KELPA_WINE_SUITES_AFTER"
  return "$status"
}

stage "set-up" bash scripts/setup.sh
# No folder of src/ may include one above its own layer, nor a header the full JSON library; the
# check first proves it can fail.
stage "checks (layers, version, format)" bash -c 'python3 scripts/check_layers.py --self-test &&
  python3 scripts/check_layers.py && bash scripts/check-version.sh && bash scripts/check-format.sh'

lane windows stage "Windows lane (fetch, build, suites)" bash scripts/test-windows.sh
# Sanitizers catch memory and undefined-behaviour faults while the suites run; a warning in our own
# code fails the build.
failed=0
stage "Linux build (sanitizers)" bash scripts/build.sh build -DKELPA_SANITIZE=ON -DKELPA_TEST_SEAMS=ON \
  -DKELPA_WERROR=ON || failed=1
if ((failed)); then
  touch "$KELPA_WINE_SUITES_AFTER"
else
  lane linux linux_lane
  lane ui stage "front end (lint, build, suites)" bash scripts/test-ui.sh
  finish linux || failed=1
  finish ui || failed=1
fi
finish windows || failed=1

echo "===== stages (seconds of wall time; lanes overlap) ====="
cat "$KELPA_STAGES"
echo "whole run: $SECONDS s"
exit "$failed"
