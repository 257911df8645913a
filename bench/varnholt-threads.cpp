// Thread scaling: searches a few positions on 1..4 search threads for a fixed wall time
// each and prints the nodes per second of all threads together and its ratio to one
// thread, and the nodes per second of processor time (which a shared, busy machine
// disturbs less). Counts vary from run to run; this measures, it checks nothing.
//   varnholt-threads [--ms N] [--threads N ...]
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <time.h>

#include "protocol/startup.h"
#include "search/context.h"
#include "search/job.h"
#include "search/search.h"
#include "search/threads.h"

namespace {

using namespace varnholt;

const char* const POSITIONS[] = {
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 4 9",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 2 12",
    "8/5pk1/6p1/3R4/7P/6P1/r4PK1/8 w - - 0 40",
};

SearchContext benchContext;
SearchJob benchJob;

struct Rates {
  uint64_t wall;  // nodes per second of wall time
  uint64_t cpu;   // nodes per second of the process's processor time
};

int64_t processCpuUs() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Nodes per second of all threads over every position, each searched for ms.
Rates measure(int threads, int ms) {
  search::setThreadCount(threads);
  uint64_t nodes = 0;
  int64_t elapsed = 0, cpuUs = 0;
  for (const char* fen : POSITIONS) {
    if (!search::setUpRootPosition(benchContext, fen)) {
      std::fprintf(stderr, "varnholt-threads: position refused: %s\n", fen);
      std::exit(2);
    }
    benchContext.targetMs = 0;
    benchContext.limitMs = 0;
    benchContext.prevIterationValue = NO_VALUE;
    benchContext.eventCallback = nullptr;
    benchJob.type = JOB_SEARCH;
    benchJob.context = &benchContext;
    search::storeRelaxed(search::newGameFlag, uint8_t{1});
    int64_t start = search::getTimestampMs(), cpuStart = processCpuUs();
    search::startSearchThreads(benchJob);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    uint64_t counted = search::getTotalNodeCount();
    elapsed += search::getTimestampMs() - start;
    cpuUs += processCpuUs() - cpuStart;
    search::signalThreadsToStop();
    search::waitForSearchThreads();
    nodes += counted;
  }
  return {nodes * 1000 / static_cast<uint64_t>(elapsed > 0 ? elapsed : 1),
          nodes * 1000000 / static_cast<uint64_t>(cpuUs > 0 ? cpuUs : 1)};
}

}  // namespace

int main(int argc, char** argv) {
  int ms = 3000;
  int counts[MAX_THREADS] = {1, 2, 3, 4};
  int countCount = MAX_THREADS;
  bool countsGiven = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ms") == 0 && i + 1 < argc) {
      ms = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      if (!countsGiven) countCount = 0;
      countsGiven = true;
      if (countCount < MAX_THREADS) counts[countCount++] = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--ms N] [--threads N ...]\n", argv[0]);
      return 2;
    }
  }
  protocol::initAllModules();
  uint64_t single = 0;
  for (int i = 0; i < countCount; ++i) {
    Rates rates = measure(counts[i], ms);
    if (counts[i] == 1) single = rates.wall;
    std::printf("threads %d  nps %10" PRIu64 "  nps per cpu second %10" PRIu64, counts[i], rates.wall, rates.cpu);
    if (single > 0) std::printf("  x%.2f", static_cast<double>(rates.wall) / static_cast<double>(single));
    std::printf("\n");
  }
  return 0;
}
