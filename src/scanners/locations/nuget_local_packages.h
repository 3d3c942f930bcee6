// What a NuGet global packages folder holds that no feed gives back. NuGet extracts each package
// into "id\version" and writes there `.nupkg.metadata`, whose "source" names where it was restored
// from: a feed's address, or a folder (on this computer or a share) that may since have gone, as a
// package added by hand has no record at all.
//   ana.legacy\1.0.0 restored from "C:\\feeds\\local"                          => from no feed
//   newtonsoft.json\13.0.3 from "https://api.nuget.org/v3/index.json"        => from a feed
//   acme.private\1.0.0 without .nupkg.metadata, or with one that cannot be read => from no feed
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "scan/progress.h"

namespace kelpa {

// A `.nupkg.metadata` text whose "source" is an http or https address.
//   R"({"version":2,"contentHash":"x","source":"https://api.nuget.org/v3/index.json"})" => true
//   R"({"version":2,"contentHash":"x","source":"C:\\feeds\\local"})"                    => false
bool restored_from_feed(std::string_view metadata);

// The version folders two levels below `folder` (links never entered) whose package came from no
// feed. Reads one `.nupkg.metadata` of at most 64 KiB per version folder, and nothing else. A
// cancelled walk answers what it found.
std::vector<std::string> nuget_packages_from_no_feed(const platform::FileSystem& fs, std::string_view folder,
                                                     ProgressContext& context);

}  // namespace kelpa
