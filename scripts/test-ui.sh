#!/usr/bin/env bash
# Lints and format-checks the front end, builds it, and runs its unit tests and its browser flows
# (Debian's chromium).
set -euo pipefail
bash "$(dirname "$0")/ui-packages.sh"
cd "$(dirname "$0")/../ui"
npm run lint
npm run build
npx vitest run
npx vitest run --config vitest.e2e.config.ts
