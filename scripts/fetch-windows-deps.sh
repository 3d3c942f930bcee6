#!/usr/bin/env bash
# Brings what only the Windows program needs into a build folder, never into the repository:
#   bash scripts/fetch-windows-deps.sh build-win/deps
#   DEST/webview2/  the WebView2 SDK (NuGet package Microsoft.Web.WebView2: its headers and loader),
#                   fetched by name through the dotnet CLI
#   DEST/brotli/    Brotli's C sources from Debian's source package, for the decoder that unpacks
#                   the embedded front end on Windows
# Prints one line and exits 0 when either cannot be had: the build then skips the Windows program.
set -uo pipefail
dest="$(mkdir -p "$1" && cd "$1" && pwd)"
webview2_version=1.0.2903.40

skip() {
  echo "kelpa.exe will be skipped: $*" >&2
  exit 0
}

if [[ ! -f "$dest/webview2/build/native/include/WebView2.h" ]]; then
  command -v dotnet >/dev/null || skip "the dotnet CLI that fetches the WebView2 SDK is not installed"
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
    >"$work/restore.log" 2>&1 || skip "the WebView2 SDK could not be fetched from NuGet (see $work/restore.log)"
  rm -rf "$dest/webview2"
  cp -r "$work/packages/microsoft.web.webview2/$webview2_version" "$dest/webview2"
fi

if [[ ! -f "$dest/brotli/c/include/brotli/decode.h" ]]; then
  work="$dest/brotli-source"
  rm -rf "$work" && mkdir -p "$work"
  # The release's own version when a mirror serves the package index of the security updates but
  # not their files; only the original tarball is used, which both versions share.
  codename="$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")"
  (cd "$work" && { apt-get source --download-only -qq brotli || { [[ -n "$codename" ]] &&
    rm -f brotli_* && apt-get source --download-only -qq "brotli/$codename"; }; } >"$work/source.log" 2>&1) ||
    skip "Debian's brotli source package could not be fetched (a deb-src entry is needed: bash scripts/setup.sh adds it)"
  tarball=$(ls "$work"/brotli_*.orig.tar.* 2>/dev/null | head -n 1)
  [[ -n "$tarball" ]] || skip "Debian's brotli source package holds no original tarball"
  mkdir -p "$work/unpacked" && tar -xf "$tarball" -C "$work/unpacked" --strip-components=1 ||
    skip "Debian's brotli source tarball could not be unpacked"
  rm -rf "$dest/brotli" && mv "$work/unpacked" "$dest/brotli"
fi
