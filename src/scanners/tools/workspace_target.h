// The folder or workspace file that an editor's "workspace.json" names by a "file://" address.
//   "file:///c%3A/Users/ann/app"            => "c:\Users\ann\app"
//   "file:///d%3A/work/site.code-workspace" => "d:\work\site.code-workspace"
//   "file://server/share"                   => nullopt (no path after the address's host)
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelpa {

// `address` begins with "file://". Percent escapes are decoded byte by byte (a malformed one stays
// as written), invalid UTF-8 becomes U+FFFD, leading '/' go and the rest turn into '\'.
std::optional<std::string> workspace_target_path(std::string_view address);

}  // namespace kelpa
