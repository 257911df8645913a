// Measures the board's hot paths by hand: make/unmake, slider look-ups and the static
// exchange. Prints millions of operations per second; not run by CI.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/stopwatch.h"
#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/position.h"
#include "protocol/startup.h"
#include "search/context.h"

using namespace varnholt;
using namespace varnholt::board;

namespace {

const char* const FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 b - - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "2r2rk1/pp3ppp/2n1b3/q2pP3/3P4/P1PB1N2/5PPP/R2Q1RK1 w - - 3 18",
};

// The moves are worked out before any clock starts, so the timed loops hold no move generation.
struct Sample {
  Position position;
  std::vector<Move> moves;  // the legal ones
};

}  // namespace

int main() {
  protocol::initAllModules();
  std::vector<Sample> samples;
  for (const char* fen : FENS) {
    Sample sample;
    if (!readSearchableFen(fen, sample.position)) return 1;
    // Tries all 64 x 64 x 5 = 20480 combinations and keeps what isLegalMove accepts. A promotion
    // enters the list once for each accepted promotion value, as separate moves.
    for (int from = 0; from < 64; ++from)
      for (int to = 0; to < 64; ++to)
        for (int promotion : {0, 6, 8, 10, 14}) {
          Move move = packMove(from, to, promotion);
          if (isLegalMove(sample.position, move)) sample.moves.push_back(move);
        }
    samples.push_back(sample);
  }

  // Kept on the heap because the context holds a record for every ply.
  auto context = std::make_unique<SearchContext>();
  // Each timed loop adds its results to this sum, which is printed at the end. Without that use
  // the optimiser could drop the work being measured.
  uint64_t checksum = 0;
  const int rounds = 400000;

  // The search's way: one undo save per node, then the colour's make for each move.
  int64_t made = 0;
  auto start = bench::Stopwatch::now();
  for (int round = 0; round < rounds; ++round)
    for (const Sample& sample : samples) {
      context->ply = 0;
      context->position = sample.position;
      // Has to come after the position is set and before the first move. makeMoveBySide leaves the
      // saving to its caller, and each unmake in the inner loop goes back to this one record.
      saveUndoRecord(*context);
      for (Move move : sample.moves) {
        makeMoveBySide(*context, move);
        checksum += context->position.hashValue;
        unmakeMove(*context);
      }
      // Counted once for each sample rather than once for each move, which keeps the counting out
      // of the inner loop.
      made += static_cast<int64_t>(sample.moves.size());
    }
  // 4 million pairs in 0.5 seconds print as 8.00.
  std::printf("make/unmake (saved undo): %7.2f million per second\n", made / bench::secondsSince(start) / 1e6);

  made = 0;
  start = bench::Stopwatch::now();
  for (int round = 0; round < rounds; ++round)
    for (const Sample& sample : samples) {
      context->ply = 0;
      context->position = sample.position;
      for (Move move : sample.moves) {
        // The generic make needs no saveUndoRecord call before it, so this loop pays for the undo
        // data at every move. The gap between the two printed rates shows that cost together with
        // the choice of colour.
        makeMove(*context, move);
        checksum += context->position.hashValue;
        unmakeMove(*context);
      }
      made += static_cast<int64_t>(sample.moves.size());
    }
  std::printf("make/unmake (generic):    %7.2f million per second\n", made / bench::secondsSince(start) / 1e6);

  // Slider look-ups over the occupancies of the samples, every square.
  int64_t lookups = 0;
  start = bench::Stopwatch::now();
  for (int round = 0; round < rounds / 4; ++round)
    for (const Sample& sample : samples) {
      // Flipping bits by the round number gives different occupancies from round to round: round 5
      // flips squares 0 and 2. The rounds stay below 100000, so only the lowest 17 squares ever
      // change.
      Bitboard occupancy = sample.position.allPieces ^ static_cast<Bitboard>(round);
      for (Square square = 0; square < 64; ++square)
        checksum += getRookAttacks(square, occupancy) ^ getBishopAttacks(square, occupancy);
      // One rook and one bishop look-up for each of the 64 squares.
      lookups += 128;
    }
  std::printf("slider look-ups:          %7.2f million per second\n", lookups / bench::secondsSince(start) / 1e6);

  int64_t exchanges = 0;
  start = bench::Stopwatch::now();
  for (int round = 0; round < rounds / 4; ++round)
    for (Sample& sample : samples) {
      // A negative exchange value wraps around in the conversion to unsigned, which does no harm
      // in a checksum.
      for (Move move : sample.moves) checksum += static_cast<uint64_t>(getStaticExchangeValue(sample.position, move));
      exchanges += static_cast<int64_t>(sample.moves.size());
    }
  std::printf("static exchange values:   %7.2f million per second\n", exchanges / bench::secondsSince(start) / 1e6);

  std::printf("checksum %016llx\n", static_cast<unsigned long long>(checksum));
  return 0;
}
