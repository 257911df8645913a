// Evaluations per second over a fixed set of positions (a list of middlegames and
// endings and every position one legal move from them), with caches emptied before
// each pass (cold) and kept (warm). Only the evaluation calls are timed.
#include <cstdio>
#include <new>
#include <vector>

#include "bench/stopwatch.h"
#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/move.h"
#include "evaluation/evaluation.h"
#include "evaluation/kingsafety.h"
#include "evaluation/pawns.h"
#include "protocol/startup.h"

using namespace varnholt;

namespace {

const char* const FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8",
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3QP3/1BN1B3/PPP2PPP/R4RK1 w - - 0 12",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 0 11",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/R4RK1 b - - 0 12",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2kr3r/pp1q1ppp/2n1bn2/2bpp3/4P3/2NP1N2/PPPBBPPP/R2QK2R w KQ - 0 9",
    "r3r1k1/pp3pbp/1qp3p1/2B5/2BP2b1/Q1n2N2/P4PPP/3RK2R b K - 0 17",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    "8/8/3k4/8/3pP3/8/8/3K4 b - - 0 1",
    "8/1K6/8/Pk6/8/8/8/8 w - - 0 1",
    "6k1/5pp1/7p/8/8/7P/5PP1/3R2K1 w - - 0 1",
    "8/5pk1/6p1/3R4/7P/6P1/r4PK1/8 b - - 0 1",
    "8/8/4kp2/8/3K4/5P2/8/8 w - - 0 1",
    "6k1/8/8/8/2P5/3K4/8/q6Q w - - 0 1",
    "2k5/8/8/8/8/8/3r4/1B1R2K1 w - - 0 1",
    "8/8/8/4k3/8/8/8/2B1K1N1 w - - 0 1",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 0 5",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP2BPPP/R1BQK2R b KQ - 0 6",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 0 10",
    "1r3rk1/5ppp/p1n1p3/1qbpP3/8/1PN2N2/P1Q2PPP/R4RK1 w - - 0 18",
    "3r2k1/p4ppp/1p6/2pPn3/2P1P3/1P3B2/P5PP/5RK1 w - - 0 25",
    "8/p4pk1/1p4p1/3P4/1PP2K2/8/6PP/8 w - - 0 40",
    "5k2/8/4PK2/8/8/8/8/8 w - - 0 60",
    "8/8/1p6/1P1k4/3p4/3P1K2/8/8 b - - 0 50",
    "4r1k1/1b3ppp/p7/1p1P4/2q5/2P2Q2/P4PPP/3RR1K1 w - - 0 24",
    "r5k1/5ppp/1p6/p1p5/P1P5/1P4P1/5P1P/3R2K1 w - - 0 30",
    "2r3k1/1q3pp1/p3p2p/1pbpP3/3N4/P1P2Q2/1P3PPP/R5K1 b - - 0 22",
};

// Returns each root followed by its children. Positions reached from more than one root are kept
// as often as they occur. The list is empty when the context cannot be allocated.
std::vector<Position> benchPositions() {
  std::vector<Position> positions;
  SearchContext* context = new (std::nothrow) SearchContext();
  if (!context) return positions;
  for (const char* fen : FENS) {
    Position root;
    // A refused FEN is left out without a message; it shows only as a lower position count in the
    // output.
    if (!board::readSearchableFen(fen, root)) continue;
    positions.push_back(root);
    // The context is put on the root once for each FEN. After that, the unmake at the end of each
    // candidate brings it back there.
    context->ply = 0;
    context->position = root;
    // The loop works on a copy of the side to move's men and takes one square off at each turn, so
    // it ends when the copy is empty.
    for (Bitboard men = root.piecesOfColor[root.activeColor]; men;) {
      const Square from = board::popHighestSquare(&men);
      for (Square to = 0; to < 64; ++to) {
        // Each pair of squares is tried as a plain move and as a queen promotion, and the legality
        // test decides which of them counts. Other promotions are not tried, so their positions
        // are not in the set. With 16 men this makes at most 16 x 64 x 2 = 2048 tests for a root.
        const Move move = board::packMove(from, to, 0);
        const Move promotion = board::packMove(from, to, QUEEN);
        for (Move candidate : {move, promotion}) {
          if (!board::isLegalMove(root, candidate)) continue;
          board::makeMove(*context, candidate);
          // The position is copied while the move is on the board, so this has to stand between
          // make and unmake.
          positions.push_back(context->position);
          board::unmakeMove(*context);
        }
      }
    }
  }
  delete context;
  return positions;
}

}  // namespace

int main() {
  protocol::initAllModules();
  // Built once before the passes, so neither move generation nor make and unmake falls into the
  // timed part.
  const std::vector<Position> positions = benchPositions();
  std::vector<PawnHashEntry> pawnCache(PAWN_CACHE_SIZE);
  std::vector<ShelterHashEntry> shelterCache(SHELTER_CACHE_SIZE);
  const int passes = 200;
  int64_t checksum = 0;
  double coldSeconds = 0, warmSeconds = 0;
  for (int pass = 0; pass < passes; ++pass) {
    // Emptied once for each pass and before the clock starts, so the clearing is not charged to
    // the cold figure.
    evaluation::clearPawnCache(pawnCache.data());
    evaluation::clearShelterCache(shelterCache.data());
    // The first turn starts on empty caches and the second repeats the same positions with what
    // the first one stored. Cold means empty at the start of the turn, not at each evaluation: a
    // later position can already find an entry stored by an earlier one.
    for (int warm = 0; warm < 2; ++warm) {
      const auto start = bench::Stopwatch::now();
      for (const Position& position : positions) {
        // A fresh EvalInfo for each position, so nothing passes from one evaluation to the next
        // except through the two caches. Its construction is part of the measured time.
        EvalInfo info;
        checksum += evaluation::evaluatePosition(position, info, pawnCache.data(), shelterCache.data());
      }
      (warm ? warmSeconds : coldSeconds) += bench::secondsSince(start);
    }
  }
  // The number of evaluations behind each of the two times, not behind their sum: 1000 positions
  // make 200000 cold and 200000 warm ones.
  const double evaluations = static_cast<double>(positions.size()) * passes;
  // The checksum uses the result of every evaluation, so the optimiser cannot drop the calls. It
  // also takes in both turns, and a changed value shows that some score has changed.
  std::printf("%zu positions, %d passes, checksum %lld\n", positions.size(), passes,
              static_cast<long long>(checksum));
  std::printf("cold caches: %.0f evaluations per second\n", evaluations / coldSeconds);
  std::printf("warm caches: %.0f evaluations per second\n", evaluations / warmSeconds);
  return 0;
}
