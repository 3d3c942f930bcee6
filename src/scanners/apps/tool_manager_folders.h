// The application-data folders of per-user tool managers, by their normalised names. Such a tool
// installs for the user alone, with no uninstall entry, and keeps the programs it installed (and
// its settings) in its folder, so the folder is never an uninstalled app's leftover.
//   LOCALAPPDATA\pipx (pipx_metadata.json beside each tool's venv) => "pipx": installed
// The managers whose folders normalise to fewer than four letters and digits are never judged by
// name anyway: uv (APPDATA\uv), pdm (LOCALAPPDATA\pdm), fnm (APPDATA\fnm), nvm-windows
// (APPDATA\nvm), nvs (LOCALAPPDATA\nvs), go (APPDATA\go). Those that live in the home folder
// (rustup, cargo, rye, bun, pyenv-win, scoop) are not in the areas; pnpm, poetry, pip and npm are
// skip names, and deno's folder is a known location.
#pragma once

#include <array>
#include <string_view>

namespace kelpa {

inline constexpr std::array<std::string_view, 12> kToolManagerFolders = {
    "pipx",            // LOCALAPPDATA\pipx: the venvs of the tools pipx 1.3 to 1.5 installed
    "hatch",           // LOCALAPPDATA\hatch: hatch's environments, Pythons and config.toml
    "volta",           // LOCALAPPDATA\Volta: the Node versions and global packages volta installed
    "mise",            // LOCALAPPDATA\mise: the tools mise installed and their shims
    "fnmmultishells",  // LOCALAPPDATA\fnm_multishells: the links each shell's fnm uses
    "pnpmcache",       // LOCALAPPDATA\pnpm-cache: beside pnpm's own folder
    "pnpmstate",       // LOCALAPPDATA\pnpm-state
    "coursier",        // LOCALAPPDATA\Coursier: the apps `cs install` installed (data\bin)
    "composer",        // APPDATA\Composer: the packages `composer global require` installed
    "cabal",           // APPDATA\cabal: the programs `cabal install` built, and cabal's config
    "stack",           // APPDATA\stack: stack's config.yaml and the packages it built
    "opam",            // LOCALAPPDATA\opam: opam's switches, each with its OCaml and packages
};

}  // namespace kelpa
