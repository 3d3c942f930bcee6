/*
 * Turns one measured folder's path and total into a directory row.
 */
#include "scanners/projects/measured_folders.h"

namespace kelpa {

SubItem MeasuredFolders::row(size_t i, std::string name) const {
  return SubItem{std::move(name), paths_[i], size_of(i), "directory", {}};
}

}  // namespace kelpa
