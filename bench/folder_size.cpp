// Kelpa's folder sizing from the command line, for bench/folder_size.sh to time as a whole
// process beside du and gdu: measures one host folder the way a scan measures a location and
// prints "<bytes> <files>".
//
// usage: bench_folder_size FOLDER [THREADS]   (THREADS 1 is the one-thread walk; default one per core)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_host.h"
#include "scan/folder_walk.h"
#include "scan/walkers.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FOLDER [THREADS]\n", argv[0]);
    return 2;
  }
  kelpa::bench::BenchHost host('B', kelpa::bench::folder_argument(argv[0], argv[1]));
  auto counted = argc == 3 ? kelpa::walk_folder(host.platform, "B:\\", 0,
                                                {&host.context, false, static_cast<unsigned>(std::atoi(argv[2]))})
                           : kelpa::dir_size_with_progress(host.platform, "B:\\", host.context, 0, false);
  std::printf("%llu %u\n", static_cast<unsigned long long>(counted.bytes), counted.files);
  return 0;
}
