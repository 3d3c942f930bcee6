/*
 * Reads the AC line flag: 0 is battery, 1 is mains, and a failed call or any other value is
 * Unknown.
 */
#include <windows.h>

#include "platform/win32/win32_services.h"

namespace kelpa::platform {

PowerSource Win32PowerSupply::source() const {
  SYSTEM_POWER_STATUS status{};
  if (!GetSystemPowerStatus(&status)) return PowerSource::Unknown;
  if (status.ACLineStatus == 0) return PowerSource::Battery;
  if (status.ACLineStatus == 1) return PowerSource::Mains;
  return PowerSource::Unknown;
}

}  // namespace kelpa::platform
