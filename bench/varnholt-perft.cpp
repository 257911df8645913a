// Perft: counts the leaves of the move tree to a fixed depth, to check move generation
// against published counts and to measure it.
//   varnholt-perft [--picker] [--divide] FEN DEPTH
//   varnholt-perft --bench
// The last line is "nodes N". Errors go to standard error with exit status 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/perftwalk.h"
#include "bench/stopwatch.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movepicker.h"
#include "board/position.h"
#include "protocol/startup.h"
#include "protocol/ucitext.h"
#include "search/context.h"

using namespace varnholt;

namespace {

// The walks index arrays of MAX_PLY entries by ply. A walk from ply 0 to this depth reaches at
// most ply MAX_PLY - 2, which stays inside them.
constexpr int MAX_DEPTH = MAX_PLY - 2;

SearchContext context;
uint16_t historyTable[HISTORY_TABLE_SIZE];
perft::PickerWalk walk;

// Sets the context on the FEN; prints the reason and returns false when it cannot be walked.
bool setUpContext(const char* fen) {
  // The FEN is read into a local position first, so a refused one leaves the context as it was.
  Position position;
  if (!board::readSearchableFen(fen, position)) {
    std::fprintf(stderr, "varnholt-perft: malformed FEN or position not accepted: %s\n", fen);
    return false;
  }
  // This wipes the history pointer along with everything else, so the assignments below have to
  // follow it.
  context = SearchContext{};
  context.position = position;
  context.rootPosition = position;
  context.historyTable = historyTable;
  // Killers and remembered moves start empty, so the order in which a walk tries its moves does
  // not depend on the position walked before.
  for (PlyRecord& record : context.plyRecords)
    for (uint32_t& killer : record.killers) killer = NO_MOVE;
  clearPickerWalk(walk);
  return true;
}

// The whole text has to be a number: "5x" stops at the x and is refused, and an empty string
// leaves end at text. A number too large for long comes back as the largest or smallest long and
// fails the range test.
bool parseDepth(const char* text, int* depth) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > MAX_DEPTH) {
    std::fprintf(stderr, "varnholt-perft: bad depth \"%s\" (0 to %d)\n", text, MAX_DEPTH);
    return false;
  }
  *depth = static_cast<int>(value);
  return true;
}

// Both walkers start from the position in the context and undo each move they make, so the context
// is back at the root afterwards and either can be called again.
uint64_t walkTree(bool picker, int depth) {
  return picker ? perft::perftPicker(context, walk, depth) : perft::perftLegalList(context, depth);
}

// Splits the count by root move. The root moves come from the legal list in both modes, and the
// picker, if chosen, walks only the subtrees. At depth 1 each subtree counts 1, so the start
// position prints twenty lines and returns 20.
uint64_t divide(bool picker, int depth) {
  if (depth == 0) return 1;
  MovePicker list;
  board::generateLegalMoveList(context, list);
  uint64_t total = 0;
  for (int i = 0; i < list.listCount; ++i) {
    board::makeMove(context, list.moveList[i]);
    uint64_t nodes = walkTree(picker, depth - 1);
    board::unmakeMove(context);
    // The longest coordinate move, such as e7e8q, takes five characters and the terminator.
    char text[8];
    protocol::formatMoveCoordinate(list.moveList[i], text);
    std::printf("%s: %llu\n", text, static_cast<unsigned long long>(nodes));
    total += nodes;
  }
  return total;
}

struct BenchPosition {
  const char* fen;
  int depth;
};

// The start position first: its depth-6 walk is the figure to watch.
constexpr BenchPosition BENCH_POSITIONS[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4},
};

void runBench() {
  // Both walkers cover the same positions to the same depths, so their two node totals agree as
  // long as they accept the same moves.
  for (bool picker : {true, false}) {
    const char* name = picker ? "picker" : "legal list";
    uint64_t total = 0;
    double seconds = 0;
    for (const BenchPosition& bench : BENCH_POSITIONS) {
      // The reset comes before the clock is read, so reading the FEN and clearing the context are
      // not timed.
      setUpContext(bench.fen);
      const int depth = bench.depth;
      auto start = bench::Stopwatch::now();
      uint64_t nodes = walkTree(picker, depth);
      double elapsed = bench::secondsSince(start);
      std::printf("%-10s depth %d %12llu nodes %8.3f s %8.2f Mnps  %s\n", name, depth,
                  static_cast<unsigned long long>(nodes), elapsed, nodes / elapsed / 1e6, bench.fen);
      total += nodes;
      seconds += elapsed;
    }
    std::printf("%-10s total %llu nodes %.3f s %.2f Mnps\n", name, static_cast<unsigned long long>(total), seconds,
                total / seconds / 1e6);
  }
}

// Returns the exit status, so that main can print the message and leave in one statement.
int usage() {
  std::fprintf(stderr, "usage: varnholt-perft [--picker] [--divide] FEN DEPTH | varnholt-perft --bench\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  protocol::initAllModules();
  bool picker = false, split = false, bench = false;
  // Room for the FEN and the depth. A FEN contains spaces and has to be quoted as one argument;
  // unquoted, its third word already leads to the usage message.
  const char* arguments[2];
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--picker") == 0)
      picker = true;
    else if (std::strcmp(argv[i], "--divide") == 0)
      split = true;
    else if (std::strcmp(argv[i], "--bench") == 0)
      bench = true;
    else if (count < 2)
      arguments[count++] = argv[i];
    else
      return usage();
  }
  if (bench) {
    // The benchmark has its own positions and runs both walkers, so it accepts no other argument
    // or option.
    if (count != 0 || picker || split) return usage();
    runBench();
    return 0;
  }
  if (count != 2) return usage();
  int depth = 0;
  // The function that fails has already printed the reason, so only the status is left to return.
  if (!setUpContext(arguments[0]) || !parseDepth(arguments[1], &depth)) return 2;
  // Both ways return the same total; divide also prints a line for each root move.
  uint64_t nodes = split ? divide(picker, depth) : walkTree(picker, depth);
  std::printf("nodes %llu\n", static_cast<unsigned long long>(nodes));
  return 0;
}
