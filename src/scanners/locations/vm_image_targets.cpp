/*
 * Lists the virtual-machine image places as rows of base folder, relative path and mode;
 * build_targets turns them into cache targets.
 */
#include "scanners/locations/vm_image_targets.h"

#include <array>

#include "scanners/locations/location_rows.h"

namespace kelpa {
namespace {

using enum BaseFolder;
using enum CacheTargetMode;

// Docker's wsl folder is one target as a whole; every other row offers each child separately.
constexpr std::array<TargetRow, 4> kVmImages = {{
    {"Claude Sandbox VM", Roaming, "Claude/vm_bundles", ChildrenOfFolder},
    {"Docker Desktop Disk Image", Local, "Docker/wsl", WholeFolder},
    {"Vagrant Boxes", Home, ".vagrant.d/boxes", ChildrenOfFolder},
    {"VirtualBox VMs", Home, "VirtualBox VMs", ChildrenOfFolder},
}};

}  // namespace

std::vector<CacheTarget> vm_image_targets(const platform::Environment& env, std::string_view home) {
  return build_targets(env, home, kVmImages);
}

}  // namespace kelpa
