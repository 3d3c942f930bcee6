// The shared folder walkers and sizers. They measure space on disk, never enter or count a
// name-surrogate reparse point (symbolic link, junction, mount point) found inside a folder, can
// leave out ".git" and "node_modules", respect the in-use rule, and never fail: whatever cannot be
// read counts as nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "scan/folder_walk.h"
#include "scan/progress.h"
#include "scan/records.h"

namespace kelpa {

// Recursive size with progress and cancellation; depth > 16 or a set cancel flag answers (0, 0).
SizeAndFiles dir_size_with_progress(const platform::Platform& platform, std::string_view folder,
                                    ProgressContext& context, uint32_t depth, bool skip_node_modules);
// Recursive size without progress, cancellation or skip names.
uint64_t dir_size_on_disk(const platform::Platform& platform, std::string_view folder, uint32_t depth);
// A location as the sum of its direct children, each child that counts a SubItem, largest first;
// nothing for a location that is itself a mount point. `whole_depth`: children counted to the
// bottom, not only 16 levels down.
std::pair<uint64_t, std::vector<SubItem>> dir_size_checked(const platform::Platform& platform,
                                                           std::string_view location, ProgressContext& context,
                                                           bool skip_node_modules, bool whole_depth = false);
// One location's answer, with when each row's entry, or anything the walk listed below it, was last
// modified (Unix seconds, links left out), by the row's path: the walk that measures a child sees
// every time in it.
struct MeasuredChildren {
  uint64_t size = 0;
  std::vector<SubItem> rows;
  std::unordered_map<std::string, uint64_t> last_written;
};
// What a caller of dirs_size_checked asks of the one walk beyond the sizes, so that no tree is
// walked twice; by default nothing.
struct ChildRows {
  // Folders that are no row of the location holding them: each is meant to be one of the
  // locations, its children rows of their own.
  std::vector<std::string> opened;
  // Whether a location's child (by its name) is a row at all; one that is not is neither measured
  // nor offered. Every child is, without it.
  std::function<bool(size_t location, std::string_view name)> is_row;
  // Told of every folder the walk lists below the locations `watched` marks (by index), their
  // child folders included, on the walk's threads.
  std::function<void(size_t location, const ListedFolder&)> each_folder;
  std::vector<bool> watched;
};
// Several locations, each answered as dir_size_checked answers it.
std::vector<MeasuredChildren> dirs_size_checked(const platform::Platform& platform,
                                                const std::vector<std::string>& locations, ProgressContext& context,
                                                bool skip_node_modules, bool whole_depth = false,
                                                const ChildRows& asked = {});
// One file or folder after the in-use rule, with what its walk met; nothing for a mount point.
SizeAndFiles path_size_walked(const platform::Platform& platform, std::string_view path, ProgressContext& context,
                              bool skip_node_modules);
// Its bytes alone.
uint64_t path_size_checked(const platform::Platform& platform, std::string_view path, ProgressContext& context,
                           bool skip_node_modules);
// One row for one path; none when it measures 0.
std::optional<SubItem> sub_item_for_path(const platform::Platform& platform, std::string_view path,
                                         ProgressContext& context, bool skip_node_modules);

}  // namespace kelpa
