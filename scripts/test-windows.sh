#!/usr/bin/env bash
# Cross-builds the Windows target (build-win/) and runs its suites under Wine, in a fresh prefix
# that is thrown away afterwards. Called by scripts/test.sh after the Linux suites.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch="$(mktemp -d)"
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine's Recycle Bin is the freedesktop trash: keep it away from the user's own.
export XDG_DATA_HOME="$scratch/data"
mkdir -p "$WINEPREFIX" "$XDG_DATA_HOME"
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# One server for the whole run, so CTest does not start Wine again for every test; the prefix
# boots alongside the cross build.
wineserver -p
# Without address randomness, as CTest runs every test (see cmake/mingw-w64.cmake).
setarch -R wine wineboot -i >"$scratch/wineboot.log" 2>&1 &
boot=$!
bash scripts/build.sh build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DKELPA_BENCH=OFF -DKELPA_WERROR=ON
wait "$boot" || { cat "$scratch/wineboot.log" >&2; exit 1; }
(cd build-win && ctest --output-on-failure -j "$(nproc)")
