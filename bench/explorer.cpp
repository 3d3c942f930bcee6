// The disk explorer and the folder-size cache from the command line, for bench/explorer.sh.
//
// usage: bench_explorer list TREE      one uncached listing of TREE, as explore_path lists it live;
//                                      prints "<entries> <bytes>" (timed as a whole process beside gdu)
//        bench_explorer index TREE     an indexer pass over TREE, saved as prescan_cache.json where
//                                      XDG_DATA_HOME points, as the program keeps it between runs
//        bench_explorer cached TREE    what a freshly started program does for the same listing:
//                                      loads prescan_cache.json, then lists TREE from it; prints
//                                      "<entries> <bytes>" (timed as a whole process, like list)
//        bench_explorer figures TREE   in one process: the uncached listing against listings from the
//                                      cache, an indexer pass at background priority against a plain
//                                      walk, loading and saving a cache of 100,000 folders, peak memory
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_host.h"
#include "explorer/explore_path.h"
#include "prescan/prescan_cache.h"
#include "prescan/prescan_files.h"
#include "prescan/prescan_indexer.h"
#include "scan/folder_walk.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <class F>
double median_ms(int runs, F work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    work();
    times.push_back(ms_since(start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// B: is the tree's parent folder and the tree is the home folder, so a listing of it is the
// explorer's top level.
struct Bench {
  explicit Bench(const std::filesystem::path& tree)
      : host('B', tree.parent_path().string()), home("B:\\" + tree.filename().string()) {
    ::setenv("USERPROFILE", home.c_str(), 1);
  }
  kelpa::ExploreHost explorer(kelpa::PrescanState* cache) {
    return kelpa::ExploreHost{host.platform, host.events, control, listings, cache};
  }
  kelpa::bench::BenchHost host;
  std::string home;
  kelpa::ScanControl control;
  // The cache file is saved where XDG_DATA_HOME points.
  kelpa::platform::PosixLocalData data{kelpa::platform::PosixLocalData::base_from_environment()};
  kelpa::platform::Platform saving{.env = host.env, .fs = host.fs, .clock = host.clock, .local_data = data};
  // Last: a listing's thread ends before what it uses.
  kelpa::OwnedThreads listings;
};

uint64_t sum(const kelpa::ExploreResult& listing) {
  uint64_t bytes = 0;
  for (const auto& entry : listing.entries) bytes += entry.size;
  return bytes;
}

kelpa::CacheMap synthetic_cache(size_t folders) {
  kelpa::CacheMap cache;
  for (size_t i = 0; i < folders; ++i) {
    kelpa::CachedDir entry{i * 4096, 1'700'000'000 + i, 1'690'000'000, std::nullopt};
    // A folder in ten holds rows, as the top levels do.
    if (i % 10 == 0) {
      entry.ch.emplace();
      for (int r = 0; r < 12; ++r)
        entry.ch->push_back({"child-" + std::to_string(r), "", uint64_t(r) * 1000, r % 3 == 0});
    }
    cache["C:\\Users\\bench\\projects\\folder-" + std::to_string(i)] = std::move(entry);
  }
  return cache;
}

void print_listing(const kelpa::ExploreResult& listing) {
  std::printf("%zu %llu\n", listing.entries.size(), static_cast<unsigned long long>(sum(listing)));
}

int index(const std::filesystem::path& tree) {
  Bench bench(tree);
  auto indexed = kelpa::new_prescan_state(true, std::nullopt);
  kelpa::IndexerHost indexer{bench.host.platform, bench.host.events, *indexed,
                             [] { return std::vector<std::string>{}; }, [] { return false; }};
  kelpa::prescan_pass(indexer, 1'000'000);
  if (!kelpa::find_cached_dir(*indexed, bench.home)) {
    std::fprintf(stderr, "the indexer pass did not reach the whole tree\n");
    return 1;
  }
  kelpa::save_prescan_cache(bench.saving.local_data, *indexed);
  std::printf("%llu folders indexed\n", static_cast<unsigned long long>(indexed->indexed_dirs.load()));
  return 0;
}

int cached(const std::filesystem::path& tree) {
  Bench bench(tree);
  auto cache = kelpa::new_prescan_state(true, kelpa::read_prescan_cache(bench.saving.local_data));
  auto listing = kelpa::explore_path(bench.explorer(cache.get()), bench.home);
  if (!listing || !listing->from_cache) {
    std::fprintf(stderr, "the listing did not come from prescan_cache.json: run `index` first\n");
    return 1;
  }
  print_listing(*listing);
  return 0;
}

int figures(const std::filesystem::path& tree) {
  Bench bench(tree);
  auto cache = kelpa::new_prescan_state(true, std::nullopt);

  double uncached = median_ms(5, [&] { (void)kelpa::explore_path(bench.explorer(nullptr), bench.home); });
  auto live = kelpa::explore_path(bench.explorer(cache.get()), bench.home);
  if (!live || live->entries.size() > kelpa::kMaxCachedRows) {
    std::fprintf(stderr, "the tree's top level must list (and fit the cache)\n");
    return 1;
  }
  bool from_cache = false;
  double cached = median_ms(
      101, [&] { from_cache = kelpa::explore_path(bench.explorer(cache.get()), bench.home)->from_cache; });
  std::printf("explore_path uncached  median %9.3f ms  (%zu entries, %llu bytes)\n", uncached, live->entries.size(),
              static_cast<unsigned long long>(sum(*live)));
  std::printf(
      "explore_path cached    median %9.3f ms  (from the cache: %s; the cache already in memory, as in a "
      "program that has run a while: a fresh start also loads prescan_cache.json, which `cached` times)\n",
      cached, from_cache ? "yes" : "no");
  std::printf("in-memory speed-up     %9.0f x\n", uncached / cached);

  auto walk_start = Clock::now();
  auto walked = kelpa::walk_folder(bench.host.platform, bench.home, 0, {});
  double walk_ms = ms_since(walk_start);

  auto indexed = kelpa::new_prescan_state(true, std::nullopt);
  kelpa::IndexerHost indexer{bench.host.platform, bench.host.events, *indexed,
                             [] { return std::vector<std::string>{}; }, [] { return false; }};
  double pass_ms = 0;
  std::thread([&] {
    kelpa::platform::enter_background_mode();
    auto start = Clock::now();
    kelpa::prescan_pass(indexer, 120'000);
    pass_ms = ms_since(start);
  }).join();
  auto root = kelpa::find_cached_dir(*indexed, bench.home);
  std::printf("plain walk (all cores) %9.1f ms  (%llu bytes)\n", walk_ms,
              static_cast<unsigned long long>(walked.bytes));
  std::printf(
      "indexer pass           %9.1f ms  (one thread, background mode, 100 ms rest per 50 ms of work; "
      "%s, %llu folders stored, %llu bytes)\n",
      pass_ms, root ? "whole tree" : "stopped at its budget",
      static_cast<unsigned long long>(indexed->indexed_dirs.load()),
      static_cast<unsigned long long>(root ? root->sz : 0));
  std::printf("pass / plain walk      %9.2f\n", pass_ms / walk_ms);

  auto big = synthetic_cache(100'000);
  std::string text;
  double save_ms = median_ms(5, [&] {
    auto state = kelpa::new_prescan_state(true, std::nullopt);
    state->cache.value = big;
    kelpa::save_prescan_cache(bench.saving.local_data, *state);
  });
  text = kelpa::prescan_cache_text(big);
  double load_ms = median_ms(5, [&] { kelpa::new_prescan_state(true, text); });
  auto loaded = kelpa::new_prescan_state(true, text);
  std::printf("cache of 100,000 folders: %.1f MB, save median %.1f ms, load median %.1f ms (%llu entries read)\n",
              static_cast<double>(text.size()) / 1e6, save_ms, load_ms,
              static_cast<unsigned long long>(loaded->indexed_dirs.load()));

  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory            %9.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s list|index|cached|figures TREE\n", argv[0]);
    return 2;
  }
  std::filesystem::path tree = std::filesystem::absolute(argv[2]);
  std::string mode = argv[1];
  if (mode == "figures") return figures(tree);
  if (mode == "index") return index(tree);
  if (mode == "cached") return cached(tree);
  Bench bench(tree);
  auto listing = kelpa::explore_path(bench.explorer(nullptr), bench.home);
  if (!listing) {
    std::fprintf(stderr, "%s\n", listing.error().text.c_str());
    return 1;
  }
  print_listing(*listing);
  return 0;
}
