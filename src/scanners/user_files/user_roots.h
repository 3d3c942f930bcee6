// The user's own folders that the large-file, old-file and duplicate steps search.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kelpa {

// home\Downloads, home\Desktop, home\Documents, then OneDrive's Desktop and Documents when the
// variable OneDrive is set; each folder once, however many of these names reach it.
std::vector<std::string> user_roots(const platform::Platform& platform, std::string_view home);

// The folders in order, less every one that an earlier one already names: the same folder by its
// identity on disk (a Desktop redirected into OneDrive, a link, another spelling), or, when its
// identity cannot be read, by an equal path.
//   {"C:\\Users\\ana\\Desktop", "C:\\Users\\ana\\OneDrive\\Desktop"} => the first alone when the
//   second is a link to it
std::vector<std::string> distinct_folders(const platform::FileSystem& fs, std::vector<std::string> folders);

}  // namespace kelpa
