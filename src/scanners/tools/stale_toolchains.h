// Rust toolchains the toolchain manager installed that are neither its default nor pinned by a
// project override. The manager's own answers decide; a manager that cannot be asked reports none.
//   pinned_toolchains("stable-x86_64-pc-windows-msvc (default)\n", "C:\\app\t1.75\n")
//     => {"stable-x86_64-pc-windows-msvc", "1.75"}
//   is_pinned("1.75-x86_64-pc-windows-msvc", {"1.75"})          => true
//   is_pinned("nightly-2024-05-01", {"nightly-2024-05-01-x86_64-pc-windows-msvc"}) => true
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

ScanCategory scan_stale_toolchains(const platform::Platform& platform, std::string_view home, ProgressContext& context);

}  // namespace kelpa
