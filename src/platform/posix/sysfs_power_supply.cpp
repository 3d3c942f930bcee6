/*
 * Tells whether the machine runs on external power or on battery. It reads the type, status and
 * online attributes of each entry under the power-supply folder, which KELPA_POWER_SUPPLY can move
 * elsewhere.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/posix/posix_platform.h"

namespace kelpa::platform {
namespace {

// The first line of one attribute file, "" when it cannot be read.
std::string attribute(const std::filesystem::path& supply, const char* name) {
  std::ifstream file(supply / name);
  std::string line;
  std::getline(file, line);
  return line;
}

}  // namespace

std::string SysfsPowerSupply::folder_from_environment() {
  const char* folder = std::getenv("KELPA_POWER_SUPPLY");
  return folder && *folder ? folder : "/sys/class/power_supply";
}

PowerSource SysfsPowerSupply::source() const {
  bool any_external = false;
  bool external_online = false;
  bool any_battery = false;
  bool discharging = false;
  std::error_code ec;
  // A folder that cannot be opened leaves the loop empty, so the answer is Unknown.
  for (const auto& supply : std::filesystem::directory_iterator(folder_, ec)) {
    std::string type = attribute(supply.path(), "type");
    if (type == "Battery") {
      any_battery = true;
      discharging = discharging || attribute(supply.path(), "status") == "Discharging";
    } else if (type == "Mains" || type == "USB" || type == "USB_C" || type == "UPS") {
      any_external = true;
      external_online = external_online || attribute(supply.path(), "online") == "1";
    }
  }
  if (external_online) return PowerSource::Mains;
  // An online external supply wins. Otherwise a discharging battery, or a battery beside external
  // supplies that are all offline, means Battery; anything else stays Unknown.
  if (discharging || (any_battery && any_external)) return PowerSource::Battery;
  return PowerSource::Unknown;
}

}  // namespace kelpa::platform
