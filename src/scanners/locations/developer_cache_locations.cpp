#include "scanners/locations/developer_cache_locations.h"

#include <array>

#include "scanners/locations/location_rows.h"

namespace kelpa {
namespace {

using enum BaseFolder;
constexpr Reclaim kFree = Reclaim::Free;
constexpr Reclaim kCostly = Reclaim::Costly;
using enum Offer;

// Packages pub downloaded and cloned; beside them lie the packages the user activated globally
// (global_packages\) and the programs made from them (bin\).
constexpr std::array<std::string_view, 5> kPubDownloads = {"hosted", "hosted-hashes", "git", "_temp", "log"};
// Remote modules, npm packages, emitted code and registry answers; beside them lie the storage
// scripts keep (location_data\, web_cache\).
constexpr std::array<std::string_view, 6> kDenoCaches = {"deps", "remote", "npm", "gen", "registries", "dl"};

// In each version folder of pnpm's store (v3, v10, v11), the global virtual store that global
// tools (`pnpm add -g`) and projects link into, and the record of those projects that `pnpm store
// prune` keeps their packages by; the content-addressable files beside them can go, as every
// install holds its own hard links to them (or copies, across drives).
constexpr std::array<std::string_view, 2> kPnpmLinkedPackages = {"links", "projects"};

constexpr std::array<LocationRow, 18> kDeveloperCaches = {{
    {"npm Cache", Local, "npm-cache", kFree},
    {"Yarn Cache", Local, "Yarn/Cache", kFree},
    {"pnpm Store", Local, "pnpm/store", kCostly, AllButNamedGrandchildren, kPnpmLinkedPackages},
    {"NuGet HTTP Cache", Local, "NuGet/v3-cache", kFree},
    {"NuGet Packages", Home, ".nuget/packages", kCostly, FeedPackages},
    {"Gradle Caches", Home, ".gradle/caches", kCostly},
    {"Go Module Cache", Home, "go/pkg/mod", kCostly},
    {"Maven Repository", Home, ".m2/repository", kCostly, RemoteDownloads},
    {"Puppeteer Browsers", Local, "puppeteer", kCostly},
    {"Playwright Browsers", Local, "ms-playwright", kCostly},
    {"Electron Cache", Local, "electron/Cache", kFree},
    {"Electron Builder Cache", Local, "electron-builder/Cache", kFree},
    {"Dart & Flutter Pub Cache", Local, "Pub/Cache", kCostly, NamedChildren, kPubDownloads},
    {"Go Build Cache", Local, "go-build", kFree},
    {"Deno Cache", Local, "deno", kFree, NamedChildren, kDenoCaches},
    {"pre-commit Environments", Home, ".cache/pre-commit", kFree},
    {"Android Emulator Images", Home, ".android/avd", Reclaim::Judgment},
    {"Android SDK System Images", Sdk, "system-images", kCostly},
}};

}  // namespace

std::vector<CacheLocation> developer_cache_locations(const platform::Environment& env, std::string_view home) {
  return build_locations(env, home, kDeveloperCaches);
}

}  // namespace kelpa
