// The search benchmark: a fixed set of positions, each searched from a new game for a
// fixed number of iterations. On one thread the total node count is the search's
// signature, which changes only when search or evaluation behaviour does;
// "--check FILE" compares it with the expected value kept in FILE. With more threads
// the counts vary from run to run.
//   varnholt-bench [--threads N] [--iterations N] [--check FILE]
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/largepages.h"
#include "evaluation/records.h"
#include "protocol/startup.h"
#include "search/context.h"
#include "search/hashtable.h"
#include "search/job.h"
#include "search/search.h"
#include "search/threads.h"

namespace {

using namespace varnholt;

constexpr int DEFAULT_ITERATIONS = 9;

// The signature is a sum over this list, so adding, removing or editing an entry changes it and
// the value kept for "--check" has to be taken again. One entry is already checkmate (the queen on
// h4 against f3 and g4), so a root without legal moves is part of the run.
const char* const BENCH_POSITIONS[] = {
    // Openings.
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/ppp1pppp/5n2/3p4/3P1B2/5N2/PPP1PPPP/RN1QKB1R b KQkq - 3 3",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 1 5",
    // Middlegames.
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 4 9",
    "r2q1rk1/pp1bbppp/2np1n2/4p3/2B1P3/2NPBN2/PPP2PPP/R2Q1RK1 w - - 6 9",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 2 12",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2B2/PPP1Q1PP/2KR3R w - - 2 14",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "3r1rk1/p1q2ppp/1pn1pn2/2b5/2P5/P1NB1N2/1P2QPPP/R4RK1 w - - 1 16",
    "r2qr1k1/1b1nbppp/p2p1n2/1pp1p3/4P3/2PP1N1P/PPBN1PP1/R1BQR1K1 w - - 0 13",
    "1r2r1k1/3bnppp/p2q4/2pPp3/2P1P3/2N2PP1/P2Q2KP/1R3R2 b - - 5 24",
    // Tactics and checks.
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 1 7",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",
    "r1bqk2r/pppp1Npp/2n2n2/2b1p3/2B1P3/8/PPPP1PPP/RNBQK2R b KQkq - 0 5",
    // Endgames.
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/8/1p1k4/p1p5/P1P2K2/1P6/8/8 w - - 0 1",
    "6k1/5p2/6p1/8/7p/8/6PP/6K1 b - - 0 1",
    "8/5pk1/6p1/3R4/7P/6P1/r4PK1/8 w - - 0 40",
    "5k2/8/3K4/4P3/8/8/8/8 w - - 0 1",
    "8/8/4kpp1/3p1b2/p6P/2B5/6P1/6K1 b - - 2 47",
    "2k5/8/1pP1K3/1P6/8/8/8/8 w - - 0 1",
    "8/4k3/8/8/3Q4/8/8/4K3 w - - 0 1",
    "8/8/8/8/5k2/8/4q3/5K2 w - - 0 1",
    "R7/P4k2/8/8/8/8/r7/6K1 w - - 0 1",
};
constexpr int POSITION_COUNT = sizeof BENCH_POSITIONS / sizeof BENCH_POSITIONS[0];

// Global because the event callback receives only the event and the context, and has to find the
// limit somewhere. It is settled in main before the first search starts.
int benchIterations = DEFAULT_ITERATIONS;

// These back the one context built here. They live through the whole run, so entries from one
// position are still in memory when the next one is set up.
PawnHashEntry pawnCache[PAWN_CACHE_SIZE];
ShelterHashEntry shelterCache[SHELTER_CACHE_SIZE];
EvalHashEntry evalCache[EVAL_CACHE_SIZE];
uint16_t historyTable[HISTORY_TABLE_SIZE];
// One context serves every position in turn, which is why prepareContext writes its fields again
// before each search.
SearchContext benchContext;

// The root driver has no depth limit: stop when the iteration after the last one starts.
void stopAfterLastIteration(int event, SearchContext& context) {
  // The comparison is strict: with the default of 9, iterations 1 to 9 run to their end and the
  // request is made at the first current-move event of iteration 10. Using >= would cut the ninth
  // iteration short and change every node count.
  if (event == EVENT_CURRENT_MOVE && context.iteration > benchIterations)
    search::storeRelaxed(context.stopRequest, uint8_t{1});
}

// Sets up the root from the FEN and attaches the caches and the callback. A refused FEN ends the
// program with status 2, because a total that left a position out would not be comparable.
void prepareContext(const char* fen) {
  if (!search::setUpRootPosition(benchContext, fen)) {
    std::fprintf(stderr, "varnholt-bench: position refused: %s\n", fen);
    std::exit(2);
  }
  benchContext.hashTable = &search::sharedHashTable;
  benchContext.pawnCache = pawnCache;
  benchContext.shelterCache = shelterCache;
  benchContext.evalCache = evalCache;
  benchContext.historyTable = historyTable;
  benchContext.eventCallback = stopAfterLastIteration;
  // No time budget is given. The end is left to the callback, which counts iterations, so the
  // amount of work does not depend on the machine's speed.
  benchContext.targetMs = 0;
  benchContext.limitMs = 0;
  benchContext.state = STATE_RUNNING;
  // The callback set this to 1 to end the previous position; left standing, it would ask the next
  // search to stop at once.
  benchContext.stopRequest = 0;
  benchContext.ponderMode = 0;
  benchContext.prevSearchValue = 0;
  benchContext.threadNumber = 0;
}

uint64_t searchOnOneThread(const char* fen) {
  prepareContext(fen);
  // Raised before each search, not once per run, so that what earlier positions taught the tables
  // does not leak into this count.
  search::storeRelaxed(search::newGameFlag, uint8_t{1});
  search::runIterativeDeepening(benchContext, nullptr);
  return benchContext.nodeCount;
}

// Through the thread starter: the slots bring their own caches, and thread 0 (which
// carries the receiver) stops the others when it ends.
uint64_t searchOnThreads(const char* fen, int threads) {
  static SearchJob job;
  prepareContext(fen);
  search::setThreadCount(threads);
  search::storeRelaxed(search::newGameFlag, uint8_t{1});
  job.type = JOB_SEARCH;
  job.context = &benchContext;
  search::startSearchThreads(job);
  search::waitForSearchThreads();
  // Read only after the wait has returned, when no search thread is still at work on the job.
  return job.nodeTotal;
}

// Multiplying before dividing keeps the precision: 1000 nodes in 3 ms give 333333, where dividing
// first would give 333000. A time of 0 ms counts as 1, which avoids a division by zero on very
// short searches.
uint64_t nodesPerSecond(uint64_t nodes, int64_t ms) { return nodes * 1000 / static_cast<uint64_t>(ms > 0 ? ms : 1); }

// Reads the first number in the file and ignores whatever follows it. The result is false when the
// file cannot be opened or does not begin with a number.
bool readExpectedSignature(const char* path, uint64_t* expected) {
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) return false;
  unsigned long long value = 0;
  bool ok = std::fscanf(file, "%llu", &value) == 1;
  std::fclose(file);
  *expected = value;
  return ok;
}

}  // namespace

// Exit status: 0 for a finished run, 1 when the check fails or its file cannot be read, 2 for a
// bad command line or a refused position.
int main(int argc, char** argv) {
  int threads = 1;
  const char* checkFile = nullptr;
  for (int i = 1; i < argc; ++i) {
    // The test on i + 1 sends an option given last without its value to the usage message instead
    // of reading past the arguments.
    if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
      benchIterations = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--check") == 0 && i + 1 < argc) {
      checkFile = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--threads N] [--iterations N] [--check FILE]\n", argv[0]);
      return 2;
    }
  }
  // Text that is not a number becomes 0 in atoi and is refused here as well.
  if (threads < 1 || threads > MAX_THREADS) {
    std::fprintf(stderr, "--threads takes 1 to %d\n", MAX_THREADS);
    return 2;
  }
  if (threads > 1 && checkFile != nullptr) {
    std::fprintf(stderr, "the node signature is defined for one thread only\n");
    return 2;
  }
  if (benchIterations < 1) benchIterations = 1;
  // As the thread slots' caches are.
  board::adviseLargePages(pawnCache, sizeof pawnCache);
  board::adviseLargePages(shelterCache, sizeof shelterCache);
  board::adviseLargePages(evalCache, sizeof evalCache);
  varnholt::protocol::initAllModules();

  uint64_t totalNodes = 0;
  int64_t totalMs = 0;
  for (int i = 0; i < POSITION_COUNT; ++i) {
    // The clock starts before the position is set up, so the time also covers that and, with
    // several threads, starting them and waiting for them.
    int64_t start = search::getTimestampMs();
    uint64_t nodes = threads == 1 ? searchOnOneThread(BENCH_POSITIONS[i]) : searchOnThreads(BENCH_POSITIONS[i], threads);
    int64_t ms = search::getTimestampMs() - start;
    totalNodes += nodes;
    totalMs += ms;
    std::printf("%2d  nodes %10" PRIu64 "  nps %9" PRIu64 "  %s\n", i + 1, nodes, nodesPerSecond(nodes, ms),
                BENCH_POSITIONS[i]);
  }

  // A failed check only sets the status, so the summary line below is still printed and shows the
  // new total.
  int status = 0;
  if (checkFile != nullptr) {
    uint64_t expected = 0;
    if (!readExpectedSignature(checkFile, &expected)) {
      std::fprintf(stderr, "cannot read the expected node count from %s\n", checkFile);
      status = 1;
    } else if (expected != totalNodes) {
      std::fprintf(stderr, "node signature %" PRIu64 " differs from the expected %" PRIu64 "\n", totalNodes, expected);
      status = 1;
    }
  }
  // The overall rate is total nodes over total time, not a mean of the rates above: 1000 nodes in
  // 1 ms and 1000 in 9 ms give 200000.
  std::printf("nodes %" PRIu64 " nps %" PRIu64 " time %" PRId64 "\n", totalNodes, nodesPerSecond(totalNodes, totalMs),
              totalMs);
  return status;
}
