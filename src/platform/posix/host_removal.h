// Removal of host files without ever following a link: folders are walked through descriptors
// opened with O_NOFOLLOW, so a link met anywhere is unlinked as the link and never entered.
#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"

namespace kelpa::platform {

IoError io_error_from_errno(int err);

// One entry (a file or a link); a real folder is refused.
std::optional<IoError> remove_host_entry(const std::string& host_path);
// A real folder and everything inside it, deepest first; when the path has become a link by now,
// only the link goes.
std::optional<IoError> remove_host_tree(const std::string& host_path);
// Everything inside an open folder, the folder itself kept.
std::optional<IoError> remove_host_children(int dir_fd);

}  // namespace kelpa::platform
