// Files of exact lengths for the size thresholds of the user-file scanners (tens and hundreds of
// MiB), made quickly and with every byte allocated on disk, so their size on disk is their length.
// Their content is zeros except for the marks written at chosen offsets, which is how two files
// of one length are made to differ, or not.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kelpa::testing {

using Marks = std::vector<std::pair<uint64_t, std::string>>;

// Creates the file and its missing parent folders.
void allocated_file(const std::filesystem::path& path, uint64_t length, const Marks& marks = {});
// Last-access and last-write times in seconds since 1970.
void set_file_times(const std::filesystem::path& path, uint64_t atime, uint64_t mtime);

}  // namespace kelpa::testing
