// Kelpa's duplicate finder from the command line, for bench/duplicates.sh to time as a whole
// process beside jdupes, rdfind and fdupes: searches one host folder as a user folder is searched
// in a scan and prints each group as its copies' paths below the folder, one per line, a blank line
// after each group. With --minimum the folder is walked as a user folder but with that smallest
// length, so that small files, which a scan never considers, go through the same narrowing.
//
// usage: bench_duplicates [--minimum BYTES] FOLDER [THREADS]   (default one hashing worker per core)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "bench_host.h"
#include "duplicates/candidate_sources.h"
#include "duplicates/find_duplicates.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
  std::optional<uint64_t> minimum;
  if (argc >= 3 && std::strcmp(argv[1], "--minimum") == 0) {
    minimum = std::strtoull(argv[2], nullptr, 10);
    argc -= 2;
    argv += 2;
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s [--minimum BYTES] FOLDER [THREADS]\n", argv[0]);
    return 2;
  }
  auto drives = kelpa::platform::DriveTable::parse("B=" + kelpa::bench::folder_argument(argv[0], argv[1]));
  kelpa::platform::PosixFileSystem fs(drives);
  std::atomic<bool> cancel{false};
  unsigned threads = argc == 3 ? static_cast<unsigned>(std::atoi(argv[2])) : 0;
  auto ignore = [](std::string_view) {};
  std::vector<kelpa::DuplicateGroup> groups;
  if (minimum) {
    std::vector<kelpa::DuplicateCandidate> candidates;
    kelpa::walk_model_files(fs, "B:\\", *minimum, kelpa::kUserFolderDepth, "Downloads", cancel, candidates);
    groups = kelpa::narrow_to_duplicates(fs, std::move(candidates), cancel, ignore, threads);
  } else {
    // No model stores here: their folders name nothing on drive B:.
    kelpa::DuplicateRoots roots{"B:\\none\\ollama", "B:\\none\\hub", {}, {{"Downloads", "B:\\"}}};
    groups = kelpa::find_model_duplicates(fs, roots, cancel, ignore, threads);
  }
  // A copy's display name is a Windows text ("g001\\s2\\f000123.bin"); the peers print host paths.
  for (const auto& group : groups) {
    for (const auto& copy : group.copies) {
      std::string path = copy.display;
      std::replace(path.begin(), path.end(), '\\', '/');
      std::printf("%s\n", path.c_str());
    }
    std::printf("\n");
  }
  return 0;
}
