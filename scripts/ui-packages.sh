#!/usr/bin/env bash
# Installs the front end's packages (npm ci in ui/) when its lock file changed since the last
# install, and only then: setup.sh (so the run and test commands) and test-ui.sh share it.
set -euo pipefail
cd "$(dirname "$0")/../ui"
stamp=node_modules/.kelpa-installed-lock
lock="$(sha256sum package-lock.json | cut -d ' ' -f 1)"
if [[ -f "$stamp" && "$(cat "$stamp")" == "$lock" ]]; then
  exit 0
fi
npm ci --no-audit --no-fund --loglevel=error
echo "$lock" >"$stamp"
