#include "scanners/locations/system_junk_locations.h"

#include <array>

#include "scanners/locations/location_rows.h"

namespace kelpa {
namespace {

using enum BaseFolder;
using enum Offer;
constexpr Reclaim kFree = Reclaim::Free;

// Where the mail program keeps the attachments a user opened, and may have edited in place.
constexpr std::array<std::string_view, 1> kMailAttachments = {"Content.Outlook"};
// The files Delivery Optimization downloaded and its logs; beside them lies the service's state.
constexpr std::array<std::string_view, 2> kDeliveryOptimization = {"Cache", "Logs"};

constexpr std::array<LocationRow, 8> kSystemJunk = {{
    {"User Temp", Local, "Temp", kFree, SettledChildren},
    {"Windows Temp", Windir, "Temp", kFree, SettledChildren},
    {"Crash Dumps", Local, "CrashDumps"},
    {"Windows Error Reports", Local, "Microsoft/Windows/WER"},
    {"Thumbnail & Icon Cache", Local, "Microsoft/Windows/Explorer"},
    {"Internet Cache", Local, "Microsoft/Windows/INetCache", kFree, AllButNamed, kMailAttachments},
    {"Windows Update Cache", Windir, "SoftwareDistribution\\Download"},
    {"Delivery Optimization Cache", Windir,
     "ServiceProfiles\\NetworkService\\AppData\\Local\\Microsoft\\Windows\\DeliveryOptimization", kFree, NamedChildren,
     kDeliveryOptimization},
}};

}  // namespace

std::vector<JunkLocation> system_junk_locations(const platform::Environment& env, std::string_view home) {
  return build_locations(env, home, kSystemJunk);
}

}  // namespace kelpa
