#!/usr/bin/env bash
# Installs everything Kelpa's build, program and tests need on Debian 12, as root.
# Safe to run again: apt-get and npm skip what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git clang-format
  nlohmann-json3-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  libicu-dev libssl-dev libbrotli-dev brotli
  libgtk-3-dev libwebkit2gtk-4.1-dev libnotify-dev libdbusmenu-glib-dev webkit2gtk-driver
  xvfb xauth x11-utils dbus dbus-x11 at-spi2-core python3-dbusmock
  g++-mingw-w64-x86-64-posix wine wine64
  chromium gdu jdupes rdfind python3
  fonts-noto-color-emoji
)
# The machine image brings Node.js 20 with its own npm; Debian's are only a fallback.
command -v npm >/dev/null || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [[ -f ui/package-lock.json ]]; then
  (cd ui && npm ci --no-audit --no-fund --loglevel=error)
fi
