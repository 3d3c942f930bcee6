#include "scanners/projects/measured_folders.h"

#include "platform/utf8.h"

namespace kelpa {

SubItem MeasuredFolders::row(size_t i, std::string name) const {
  return SubItem{std::move(name), platform::to_valid_utf8(paths_[i]), size_of(i), "directory", {}};
}

}  // namespace kelpa
