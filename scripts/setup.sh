#!/usr/bin/env bash
# Installs everything Kelpa's build, program and tests need on Debian 12, as root.
# Safe to run again: apt-get and npm skip what is already there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git clang-format
  nlohmann-json3-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
  libicu-dev libssl-dev openssl libbrotli-dev brotli libcurl4-openssl-dev libsodium-dev minisign
  libtomlplusplus-dev libgit2-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libnotify-dev libdbusmenu-glib-dev webkit2gtk-driver
  xvfb xauth x11-utils dbus dbus-x11 at-spi2-core python3-dbusmock
  g++-mingw-w64-x86-64-posix wine wine64 nsis dpkg-dev
  chromium gdu jdupes rdfind fdupes time strace python3
  fonts-noto-color-emoji
)
# The Windows build compiles Brotli's decoder, libsodium and libgit2 (with zlib, PCRE2 and
# http-parser) from Debian's source packages (scripts/fetch-windows-deps.sh), which needs the source
# entries of the archive.
# Debian's own archive entries, each also for sources.
sources=/etc/apt/sources.list.d/kelpa-debian-src.sources
fresh_sources=0
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$sources"
  elif [[ -f /etc/apt/sources.list ]]; then
    grep -E '^deb .*/debian(-security)?/? ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"${sources%.sources}.list"
  fi
  fresh_sources=1
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})) || ((fresh_sources)); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
fi
if ((${#missing[@]})); then
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The front end's tools need a newer Node.js than Debian 12's (18): the one on PATH is used when
# it is in ui/package.json's engines range; Debian's only when none is installed and Debian's is
# in that range; any other is refused with what to do.
if ! command -v node >/dev/null; then
  debian_node="$(apt-cache policy nodejs | sed -n 's/^ *Candidate: //p')"
  if [[ -n "$debian_node" && "$debian_node" != "(none)" ]] && bash scripts/check-node.sh "${debian_node#*:}" 2>/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm
  fi
fi
bash scripts/check-node.sh
command -v npm >/dev/null || { echo "npm, which comes with Node.js, is not on PATH." >&2; exit 1; }
bash scripts/ui-packages.sh
