// Release versions in the semantic-versioning order: MAJOR.MINOR.PATCH with an optional pre-release
// ("-beta.2", which comes before the release itself); build metadata ("+...") is ignored.
//   is_newer_version("0.9.16", "0.9.15") => true;  is_newer_version("0.9.15", "0.9.15") => false
//   is_newer_version("1.0.0-rc.1", "0.9.15") => true;  is_newer_version("1.0.0-rc.1", "1.0.0") => false
//   is_newer_version("0.10", "0.9.15") => nullopt (not a version)
#pragma once

#include <optional>
#include <string_view>

namespace kelpa {

// Whether `offered` comes strictly after `running`; nullopt when either is no version.
std::optional<bool> is_newer_version(std::string_view offered, std::string_view running);

}  // namespace kelpa
