#!/usr/bin/env bash
# Cross-builds the Windows target (build-win/) and runs its suites under Wine, in a fresh prefix
# that is thrown away afterwards. scripts/test.sh runs it beside the Linux build and suites.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stage.sh
scratch="$(mktemp -d)"
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's Recycle Bin is the freedesktop trash: keep it away from the user's own.
export XDG_DATA_HOME="$scratch/data"
mkdir -p "$WINEPREFIX" "$XDG_DATA_HOME"
xvfb=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# kelpa.exe's suite opens real windows: Wine draws them on a virtual display of its own, which the
# whole run shares, so the prefix's desktop knows it from the start.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [[ -s "$scratch/display" ]] && break; sleep 0.1; done
[[ -s "$scratch/display" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$scratch/display")"

# One server for the whole run, so CTest does not start Wine again for every test.
wineserver -p
# What only kelpa.exe needs (the WebView2 SDK, Brotli's sources) is fetched into the build folder;
# without it the program is skipped with its reason and the rest builds and runs. Without libgit2
# (exit code 3) nothing of the Windows build can be built: the fetch has said why. CI (CI=true)
# skips nothing: a missing piece fails the run there.
required=OFF
[[ "${CI:-}" == true ]] && required=ON
fetched=0
stage "  Windows: fetch sources" bash scripts/fetch-windows-deps.sh build-win/deps || fetched=$?
[[ $fetched == 3 ]] && exit 0
[[ $fetched == 0 ]] || exit "$fetched"
# At a lower priority: beside the Linux lane (scripts/test.sh) the cross build takes the cores its
# suites leave idle, and alone it loses nothing. At -O1, not Release's -O3: the suites test the
# platform layer, not the optimiser, and the tree builds in two thirds of the time.
stage "  Windows: build" nice -n 10 bash scripts/build.sh build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG" -DKELPA_TEST_SEAMS=ON \
  -DKELPA_BENCH=OFF -DKELPA_WERROR=ON -DKELPA_WINDOWS_PROGRAM_REQUIRED=$required
# scripts/test.sh names a file that appears once its Linux suites have ended.
if [[ -n "${KELPA_WINE_SUITES_AFTER:-}" ]]; then
  while [[ ! -e "$KELPA_WINE_SUITES_AFTER" ]]; do sleep 2; done
fi
# The prefix boots just before its suites: booted while the build ran and then left idle, it made
# every test that opens a window take some 20 s longer (25 s against 3 s, measured). Without
# address randomness, as CTest runs every test (see cmake/mingw-w64.cmake).
boot() { setarch -R wine wineboot -i >"$scratch/wineboot.log" 2>&1 || { cat "$scratch/wineboot.log" >&2; return 1; }; }
stage "  Windows: prefix" boot
# A test registered without a time limit of its own (CMakeLists.txt gives each one) gets this.
stage "  Windows: suites under Wine" bash -c 'cd build-win && ctest --output-on-failure --timeout 1500 -j "$(nproc)"'
