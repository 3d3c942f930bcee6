// Kelpa's duplicate finder from the command line, for bench/duplicates.sh to time as a whole
// process beside jdupes and rdfind: searches one host folder as a user folder is searched in a
// scan and prints each group as its copies' paths below the folder, one per line, a blank line
// after each group.
//
// usage: bench_duplicates FOLDER [THREADS]   (default one hashing worker per core)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "duplicates/find_duplicates.h"
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FOLDER [THREADS]\n", argv[0]);
    return 2;
  }
  auto drives = kelpa::platform::DriveTable::parse(std::string("B=") + argv[1]);
  kelpa::platform::PosixFileSystem fs(drives);
  // No model stores here: their folders name nothing on drive B:.
  kelpa::DuplicateRoots roots{"B:\\none\\ollama", "B:\\none\\hub", {}, {{"Downloads", "B:\\"}}};
  std::atomic<bool> cancel{false};
  unsigned threads = argc == 3 ? static_cast<unsigned>(std::atoi(argv[2])) : 0;
  auto groups = kelpa::find_model_duplicates(
      fs, roots, cancel, [](std::string_view) {}, threads);
  for (const auto& group : groups) {
    for (const auto& copy : group.copies) std::printf("%s\n", copy.display.c_str());
    std::printf("\n");
  }
  return 0;
}
