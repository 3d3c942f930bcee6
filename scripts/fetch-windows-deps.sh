#!/usr/bin/env bash
# Brings what only the Windows program needs into a build folder, never into the repository:
#   bash scripts/fetch-windows-deps.sh build-win/deps
#   DEST/webview2/  the WebView2 SDK (NuGet package Microsoft.Web.WebView2: its headers and loader),
#                   fetched by name through the dotnet CLI
#   DEST/brotli/    Brotli's C sources from Debian's source package with Debian's patches, for the
#                   decoder that unpacks the embedded front end on Windows
#   DEST/libsodium/ libsodium's C sources from Debian's source package with Debian's patches, for
#                   the update packages' signatures (Debian has no mingw-w64 build of it)
#   DEST/libgit2/, DEST/zlib/, DEST/pcre2/, DEST/http-parser/
#                   libgit2 and what its build needs, each from Debian's source package with
#                   Debian's patches: the scan reads repositories through it (Debian's libgit2 is
#                   repacked without its bundled copies of the other three)
# Prints one line and exits 0 when any cannot be had: the build then skips the Windows program (or,
# for libsodium, only its updater). Without libgit2 nothing of the Windows build can be built: the
# line says so and the exit code is 3. With CI=true the line ends the run with exit code 1 instead:
# CI must build and test all of kelpa.exe.
set -uo pipefail
dest="$(mkdir -p "$1" && cd "$1" && pwd)"
webview2_version=1.0.2903.40

# One line saying what is skipped and why; under CI, a failure.
skip() {
  local what="$1"
  shift
  if [[ "${CI:-}" == true ]]; then
    echo "CI=true, so the Windows build may skip nothing, but $what would be skipped: $*" >&2
    exit 1
  fi
  echo "$what will be skipped: $*" >&2
}

# Debian's source package NAME unpacked into DEST/FOLDER with Debian's patches applied
# (dpkg-source -x), so the fixes Debian ships reach kelpa.exe. DEST/FOLDER/.debian-source records
# the newest version the package index named when it was fetched and the version unpacked; it is
# fetched again once the index names a newer one. The release's own version is taken when a mirror
# serves the package index of the security updates but not their files.
newest_source_version() {
  local newest="" version
  while read -r version; do
    if [[ -z "$newest" ]] || dpkg --compare-versions "$version" gt "$newest"; then newest="$version"; fi
  done < <(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p')
  echo "$newest"
}

fetch_source() {
  local name="$1" folder="$2" marker="$3" what="$4"
  local newest stamp="$dest/$folder/.debian-source"
  newest="$(newest_source_version "$name")"
  if [[ -f "$dest/$folder/$marker" && -f "$stamp" ]] && [[ -z "$newest" || "$(head -n 1 "$stamp")" == "newest $newest" ]]; then
    return 0
  fi
  local work="$dest/$folder-source"
  rm -rf "$work" && mkdir -p "$work"
  local codename
  codename="$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")"
  (cd "$work" && { apt-get source --download-only -qq "$name" || { [[ -n "$codename" ]] &&
    rm -f "${name}"_* && apt-get source --download-only -qq "$name/$codename"; }; } >"$work/source.log" 2>&1) ||
    { skip "$what" "Debian's $name source package could not be fetched (a deb-src entry is needed: bash scripts/setup.sh adds it)"; return 1; }
  local dsc
  dsc=$(ls "$work"/"${name}"_*.dsc 2>/dev/null | head -n 1)
  [[ -n "$dsc" ]] || { skip "$what" "Debian's $name source package holds no .dsc"; return 1; }
  dpkg-source -x "$dsc" "$work/unpacked" >>"$work/source.log" 2>&1 ||
    { skip "$what" "Debian's $name source package could not be unpacked with its patches (see $work/source.log)"; return 1; }
  local version
  version="$(sed -n 's/^Version: //p' "$dsc" | head -n 1)"
  [[ -z "$newest" || "$version" == "$newest" ]] ||
    echo "$name $newest's files are not on the mirror: $what takes $name $version, with Debian's patches" >&2
  printf 'newest %s\nunpacked %s\n' "$newest" "$version" >"$work/unpacked/.debian-source"
  rm -rf "$dest/$folder" && mv "$work/unpacked" "$dest/$folder"
}

# The scanners read repositories through libgit2, so every Windows program and test needs it.
for source in "zlib zlib zlib.h" "pcre2 pcre2 src/pcre2.h.generic" "http-parser http-parser http_parser.c" \
  "libgit2 libgit2 include/git2.h"; do
  read -r name folder marker <<<"$source"
  fetch_source "$name" "$folder" "$marker" "the Windows build" || exit 3
done

if [[ ! -f "$dest/webview2/build/native/include/WebView2.h" ]]; then
  command -v dotnet >/dev/null || { skip kelpa.exe "the dotnet CLI that fetches the WebView2 SDK is not installed"; exit 0; }
  work="$dest/webview2-restore"
  mkdir -p "$work"
  # A project that only downloads the package: nothing is built, nothing else is resolved.
  cat >"$work/fetch.csproj" <<XML
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup><TargetFramework>netstandard2.0</TargetFramework></PropertyGroup>
  <ItemGroup><PackageDownload Include="Microsoft.Web.WebView2" Version="[$webview2_version]" /></ItemGroup>
</Project>
XML
  DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 dotnet restore "$work/fetch.csproj" --packages "$work/packages" \
    >"$work/restore.log" 2>&1 || { skip kelpa.exe "the WebView2 SDK could not be fetched from NuGet (see $work/restore.log)"; exit 0; }
  rm -rf "$dest/webview2"
  cp -r "$work/packages/microsoft.web.webview2/$webview2_version" "$dest/webview2"
fi

# Without libsodium only kelpa.exe's updater goes; the program itself still needs Brotli.
fetch_source libsodium libsodium src/libsodium/include/sodium.h "kelpa.exe's updater" || true
fetch_source brotli brotli c/include/brotli/decode.h "kelpa.exe" || exit 0
