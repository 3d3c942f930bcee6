#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh [folder] [extra cmake options...]
# The front end is built first when it exists, so the program embeds ui/dist (else a placeholder).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shift || true
if [[ -f ui/package.json ]]; then
  (cd ui && npm run build)
fi
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
ninja -C "$dir"
