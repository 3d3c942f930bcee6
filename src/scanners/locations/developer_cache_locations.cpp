#include "scanners/locations/developer_cache_locations.h"

#include <array>

#include "scanners/locations/location_rows.h"

namespace kelpa {
namespace {

using enum BaseFolder;
constexpr Reclaim kFree = Reclaim::Free;
constexpr Reclaim kCostly = Reclaim::Costly;

constexpr std::array<LocationRow, 18> kDeveloperCaches = {{
    {"npm Cache", Local, "npm-cache", kFree},
    {"Yarn Cache", Local, "Yarn/Cache", kFree},
    {"pnpm Store", Local, "pnpm/store", kCostly},
    {"NuGet HTTP Cache", Local, "NuGet/v3-cache", kFree},
    {"NuGet Packages", Home, ".nuget/packages", kCostly},
    {"Gradle Caches", Home, ".gradle/caches", kCostly},
    {"Go Module Cache", Home, "go/pkg/mod", kCostly},
    {"Maven Repository", Home, ".m2/repository", kCostly},
    {"Puppeteer Browsers", Local, "puppeteer", kCostly},
    {"Playwright Browsers", Local, "ms-playwright", kCostly},
    {"Electron Cache", Local, "electron/Cache", kFree},
    {"Electron Builder Cache", Local, "electron-builder/Cache", kFree},
    {"Dart & Flutter Pub Cache", Local, "Pub/Cache", kCostly},
    {"Go Build Cache", Local, "go-build", kFree},
    {"Deno Cache", Local, "deno", kFree},
    {"pre-commit Environments", Home, ".cache/pre-commit", kFree},
    {"Android Emulator Images", Home, ".android/avd", Reclaim::Judgment},
    {"Android SDK System Images", Sdk, "system-images", kCostly},
}};

}  // namespace

std::vector<CacheLocation> developer_cache_locations(const platform::Environment& env, std::string_view home) {
  return build_locations(env, home, kDeveloperCaches);
}

}  // namespace kelpa
