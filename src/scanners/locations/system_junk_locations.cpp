#include "scanners/locations/system_junk_locations.h"

#include <array>

#include "scanners/locations/location_rows.h"

namespace kelpa {
namespace {

using enum BaseFolder;

constexpr std::array<LocationRow, 8> kSystemJunk = {{
    {"User Temp", Local, "Temp"},
    {"Windows Temp", Windir, "Temp"},
    {"Crash Dumps", Local, "CrashDumps"},
    {"Windows Error Reports", Local, "Microsoft/Windows/WER"},
    {"Thumbnail & Icon Cache", Local, "Microsoft/Windows/Explorer"},
    {"Internet Cache", Local, "Microsoft/Windows/INetCache"},
    {"Windows Update Cache", Windir, "SoftwareDistribution\\Download"},
    {"Delivery Optimization Cache", Windir,
     "ServiceProfiles\\NetworkService\\AppData\\Local\\Microsoft\\Windows\\DeliveryOptimization"},
}};

}  // namespace

std::vector<JunkLocation> system_junk_locations(const platform::Environment& env, std::string_view home) {
  return build_locations(env, home, kSystemJunk);
}

}  // namespace kelpa
