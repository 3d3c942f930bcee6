// The disk explorer's backend: the places a walk may start (the home folder, then the attached
// drives) and one folder's listing, largest first. A listing comes from the folder-size cache while
// indexing is on and a fresh entry with rows exists; otherwise it is measured on a thread of its
// own, waited for at most 60 s, and stored in the cache when it is whole. Only folders the
// cleaner may touch are listed, judged by their text and by where they really lie.
//   explore_path("")              => the home folder, isRoot true
//   explore_path("D:\\")          => that drive (attached), isRoot true
//   explore_path("C:\\Users")     => "That folder is outside the areas Kelpa can manage"
//   explore_path("C:\\me\\a.txt") => "Not a folder: C:\me\a.txt"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/event_sink.h"
#include "base/expected.h"
#include "base/owned_threads.h"
#include "explorer/explore_result.h"
#include "platform/platform.h"
#include "prescan/prescan_state.h"
#include "scan/scan_driver.h"

namespace kelpa {

inline constexpr std::string_view kNotAFolderPrefix = "Not a folder: ";
inline constexpr std::string_view kOutsideAreasText = "That folder is outside the areas Kelpa can manage";
inline constexpr std::string_view kExploreTimeoutText =
    "This folder is taking too long to read \u2014 it may be on a network drive or synced by cloud storage.";
inline constexpr uint64_t kExploreTimeoutMs = 60'000;

// What a listing works with; the program keeps all of it until it ends.
struct ExploreHost {
  const platform::Platform& platform;
  EventSink& events;
  // Gives each live listing its own cancel flag, which cancel_scan raises too.
  ScanControl& control;
  // Where a live listing's thread runs, so it never outlives what it uses: its owner raises the
  // cancel and waits for it before letting go.
  OwnedThreads& listings;
  // The folder-size cache; none where no indexer runs.
  PrescanState* cache = nullptr;
};

Expected<std::vector<std::string>> explorer_roots(const platform::Platform& platform);
Expected<ExploreResult> explore_path(const ExploreHost& host, const std::string& path);

std::vector<PrescanChild> listing_to_cached_rows(const std::vector<SubItem>& entries);
std::vector<SubItem> cached_rows_to_entries(const std::vector<PrescanChild>& rows);

}  // namespace kelpa
