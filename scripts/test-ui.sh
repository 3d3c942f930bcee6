#!/usr/bin/env bash
# Lints and format-checks the front end, builds it, and runs its unit tests and its browser flows
# (Debian's chromium).
set -euo pipefail
source "$(dirname "$0")/stage.sh"
bash "$(dirname "$0")/ui-packages.sh"
cd "$(dirname "$0")/../ui"
stage "  front end: lint" npm run lint
stage "  front end: build" npm run build
stage "  front end: unit suites" npx vitest run
stage "  front end: browser flows" npx vitest run --config vitest.e2e.config.ts
