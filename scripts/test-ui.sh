#!/usr/bin/env bash
# Lints and format-checks the front end, builds it, and runs its unit tests and its browser flows
# (Debian's chromium).
set -euo pipefail
cd "$(dirname "$0")/../ui"
if [[ ! -d node_modules ]] || [[ package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
npm run lint
npm run build
npx vitest run
npx vitest run --config vitest.e2e.config.ts
