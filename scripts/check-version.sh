#!/usr/bin/env bash
# Fails when the front end's version (ui/package.json) is not the program's (project() in
# CMakeLists.txt, the one the code is built with).
set -euo pipefail
cd "$(dirname "$0")/.."
program="$(sed -nE 's/^project\(kelpa VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)"
front_end="$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["version"])' ui/package.json)"
if [[ -z "$program" || "$program" != "$front_end" ]]; then
  echo "Version mismatch: CMakeLists.txt says '${program}', ui/package.json says '${front_end}'." >&2
  exit 1
fi
echo "Version ${program} in CMakeLists.txt and ui/package.json."
