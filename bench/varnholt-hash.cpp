// Measures by hand how long the "Hash" option and a new game's clear take: a resize to
// each size (a fresh array, whose pages are faulted in by the clear) and a second clear
// of the same array. Prints milliseconds; not run by CI.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/stopwatch.h"
#include "protocol/startup.h"
#include "protocol/uci.h"
#include "search/hashtable.h"

using namespace varnholt;

int main(int argc, char** argv) {
  protocol::initAllModules();
  const uint32_t sizes[] = {16, 256, 1024, 4096};
  // "varnholt-hash 4096" measures one size only.
  uint32_t only = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 0;
  for (uint32_t megabytes : sizes) {
    if (only != 0 && megabytes != only) continue;
    if (megabytes > static_cast<uint32_t>(protocol::HASH_MAX_MB)) continue;
    search::setHashSizeMb(protocol::HASH_MIN_MB);  // so that the next resize gets a fresh array
    auto start = bench::Stopwatch::now();
    if (search::setHashSizeMb(megabytes) != 0) {
      std::printf("%5u MB: cannot be allocated\n", megabytes);
      continue;
    }
    double resizeMs = 1000 * bench::secondsSince(start);
    start = bench::Stopwatch::now();
    search::resetHashTable(search::sharedHashTable);
    std::printf("%5u MB: resize %8.1f ms  clear %7.1f ms\n", megabytes, resizeMs, 1000 * bench::secondsSince(start));
  }
  return 0;
}
