// Folders gathered across many projects and measured together in one walk, so the walk's workers
// share out all of them at once; each keeps its own total, as if measured alone from depth 0 with
// progress and nothing skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "scan/folder_walk.h"
#include "scan/progress.h"
#include "scan/records.h"

namespace kelpa {

class MeasuredFolders {
 public:
  void add(std::string folder) { paths_.push_back(std::move(folder)); }
  size_t size() const { return paths_.size(); }
  const std::string& path(size_t i) const { return paths_[i]; }
  // 0 for a folder that cannot be offered: no row shows it and no total counts it.
  uint64_t size_of(size_t i) const { return sizes_[i].bytes; }

  // Folders stop being entered once the scan is cancelled, so totals may then be short.
  void measure(const platform::Platform& platform, ProgressContext& context) {
    sizes_ = walk_folders(platform, paths_, 0, WalkSettings{&context, false});
    for (size_t i = 0; i < paths_.size(); ++i) {
      if (sizes_[i].bytes > 0 && !context.offerable(paths_[i])) sizes_[i].bytes = 0;
    }
  }

  // A "directory" row for folder i under the given name.
  SubItem row(size_t i, std::string name) const;

 private:
  std::vector<std::string> paths_;
  std::vector<SizeAndFiles> sizes_;
};

}  // namespace kelpa
