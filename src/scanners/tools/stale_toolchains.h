// Rust toolchains the toolchain manager installed that are neither its default nor pinned by a
// project: by an override the manager lists, or by a toolchain file (rust-toolchain.toml, or the
// older rust-toolchain) in a project folder the scan found. The manager's own answers decide the
// default; a manager that cannot be asked reports none.
//   pinned_toolchains("stable-x86_64-pc-windows-msvc (default)\n", "C:\\app\t1.75\n")
//     => {"stable-x86_64-pc-windows-msvc", "1.75"}
//   is_pinned("1.75-x86_64-pc-windows-msvc", {"1.75"})          => true
//   is_pinned("nightly-2024-05-01", {"nightly-2024-05-01-x86_64-pc-windows-msvc"}) => true
// A toolchain linked to a local build (`rustup toolchain link`) is offered as the link alone: its
// removal frees the link's own bytes and leaves the build where it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/progress.h"
#include "scan/records.h"

namespace kelpa {

// The default's first word, then the text after the last tab of each override line, trimmed;
// none when the default answer holds no word.
std::optional<std::vector<std::string>> pinned_toolchains(std::string_view default_output,
                                                          std::string_view override_output);
// The name equals a pinned name, or one of them extends the other after a "-".
bool is_pinned(std::string_view name, const std::vector<std::string>& pinned);

// The channel a toolchain file names, as the manager reads it: TOML's [toolchain] channel, or, in
// the older file without the .toml name, a bare channel name on one line.
//   toolchain_file_channel("[toolchain]\nchannel = \"1.75.0\"\n", true) => "1.75.0"
//   toolchain_file_channel("nightly-2024-01-01\n", false)             => "nightly-2024-01-01"
//   toolchain_file_channel("nightly-2024-01-01\n", true)              => none (not TOML)
std::optional<std::string> toolchain_file_channel(std::string_view content, bool toml_name);
// Whether the manager installs `channel` into the folder `name`: the channel itself, or the channel
// and the host's triple. Without a known host any triple stands for it; a date never does.
//   names_toolchain("1.75.0-x86_64-pc-windows-msvc", "1.75.0", "x86_64-pc-windows-msvc") => true
//   names_toolchain("nightly-2024-01-01-x86_64-pc-windows-msvc", "nightly", "")      => false
//   names_toolchain("stable-i686-pc-windows-msvc", "stable", "x86_64-pc-windows-msvc")  => false
bool names_toolchain(std::string_view name, std::string_view channel, std::string_view host);

ScanCategory scan_stale_toolchains(const platform::Platform& platform, std::string_view home,
                                   const std::vector<std::string>& projects, ProgressContext& context);

}  // namespace kelpa
