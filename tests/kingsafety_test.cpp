// King safety: shelter values and the castling mean worked out by hand, the attack
// curve, the danger of an attacked king, the back-rank test and space.
#include <gtest/gtest.h>

#include "evaluation/kingsafety.h"
#include "tests/board_fixtures.h"
#include "tests/evaluation_fixtures.h"

using namespace varnholt;
using namespace varnholt::evaluation;
using namespace varnholt::testing;

TEST(KingShelter, WorkedValues) {
  struct Case {
    const char* fen;
    Square king;
    Color color;
    int expected;
  };
  const Case cases[] = {
      // f2, g2, h2 at relative rank 1 give 0; no enemy pawn: 10 + 10 (f, centre) + 5 (h, edge).
      {"6k1/8/8/8/8/8/5PPP/6K1 w - - 0 1", G1, WHITE, 25},
      {"6k1/5ppp/8/8/8/8/8/6K1 w - - 0 1", G8, BLACK, 25},
      // No pawns: 55 + 30 + 30 + 10 + 10 + 5 and the diagonal row's first entry.
      {"6k1/8/8/8/8/8/8/6K1 w - - 0 1", G1, WHITE, 140 + 8},
      {"6k1/8/8/8/8/8/8/6K1 w - - 0 1", D1, WHITE, 140 + 4},
      {"6k1/8/8/8/8/8/8/6K1 w - - 0 1", A1, WHITE, 55 + 30 + 10 + 10 + 10},  // no file beyond the edge
      // Every row 0 (own pawns on relative rank 1, enemy pawns on 5): 0 becomes 10.
      {"6k1/8/5ppp/8/8/8/5PPP/6K1 w - - 0 1", G1, WHITE, 10},
      // The enemy pawn one rank beyond the own pawn is halved (20 -> 10) away from the
      // back rank: diagonal 8, g-file 15 + 10, f 30 + 10, h 30 + 5.
      {"6k1/8/8/8/6p1/6P1/8/8 w - - 0 1", G2, WHITE, 8 + 15 + 10 + 30 + 10 + 30 + 5},
      // ... but not on relative rank 2 with the king on its back rank: 50 stays.
      {"6k1/8/8/8/8/6p1/6P1/6K1 w - - 0 1", G1, WHITE, 8 + 0 + 50 + 30 + 10 + 30 + 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(evaluateKingShelter(readPosition(c.fen), c.king, c.color), c.expected) << c.fen << " " << c.king;
}

TEST(KingShelter, CastlingRightsLowerTheCachedValueTowardsTheBetterSquare) {
  // King e1 behind f2, g2, h2: 114 where it stands, 25 on g1, 148 on b1.
  struct Case {
    const char* fen;
    Color color;
    int expected;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/5PPP/R3K2R w KQ - 0 1", WHITE, (114 + 25) / 2},
      {"r3k2r/8/8/8/8/8/5PPP/R3K2R w K - 0 1", WHITE, (114 + 25) / 2},
      {"r3k2r/8/8/8/8/8/5PPP/R3K2R w Q - 0 1", WHITE, 114},  // b1 is worse: L stays M
      {"r3k2r/8/8/8/8/8/5PPP/R3K2R w - - 0 1", WHITE, 114},
      {"r3k2r/5ppp/8/8/8/8/8/R3K2R b kq - 0 1", BLACK, (114 + 25) / 2},
  };
  for (const Case& c : cases) {
    EvaluationCaches caches;
    const Position position = readPosition(c.fen);
    EXPECT_EQ(evaluateKingShelter(position, position.kingSquare[c.color], c.color), 114) << c.fen;
    EXPECT_EQ(getKingShelterValue(position, c.color, caches.shelters.data()), c.expected) << c.fen;
    EXPECT_EQ(caches.shelters[shelterHashKey(position, c.color) & (SHELTER_CACHE_SIZE - 1)].value, c.expected);
    EXPECT_EQ(getKingShelterValue(position, c.color, caches.shelters.data()), c.expected) << c.fen;  // warm
  }
}

TEST(KingDanger, AttackCurve) {
  const int curve[67] = {0,   0,   0,   1,   1,   3,   4,   5,   7,   9,   12,  14,  17,  20,  23,  27,  30,
                         34,  38,  43,  48,  52,  58,  63,  69,  75,  81,  87,  94,  100, 108, 115, 122, 130,
                         138, 147, 155, 164, 173, 182, 192, 201, 211, 221, 232, 243, 253, 265, 276, 288, 300,
                         312, 324, 336, 348, 360, 372, 384, 396, 408, 420, 432, 444, 456, 468, 480, 492};
  for (int units = 0; units < ATTACK_WEIGHT_SIZE; ++units)
    EXPECT_EQ(attackWeight[units], units < 67 ? curve[units] : 500) << units;
}

TEST(KingDanger, WorkedValues) {
  struct Case {
    const char* fen;
    int danger[2];
  };
  const Case cases[] = {
      // Knight g4 and queen h4 against the king on g1: kingAttack (7, 2), 4 hits, 2 weak
      // squares (f2, h2); units 25/16 + min(25, 2 x 7 / 2) + (7 + 12) x 0 / 24 + 3 x (2 + 4)
      // + 2 x 3 (weak squares the queen and the knight both hit, Black not to move) + 1
      // (rook a8 on the king's rank) + 2 (the queen on its diagonals) = 35: 25 + 147.
      // Black's king has no White queen to fear: its shelter alone, 55 + 30 + 30 + 8.
      {"r5k1/8/8/8/6nq/8/5PPP/6K1 w - - 0 1", {25 + 147, 123}},
      // Black to move counts the queen's double attacks twice as much: 41 units.
      {"r5k1/8/8/8/6nq/8/5PPP/6K1 b - - 0 1", {25 + 201, 123}},
      // A rook in place of the queen, or a queen with too few men: the shelter alone.
      {"r5k1/8/8/8/6nr/8/5PPP/6K1 w - - 0 1", {25, 123}},
      {"6k1/8/8/8/7q/8/5PPP/6K1 w - - 0 1", {25, 123}},
  };
  for (const Case& c : cases) {
    EvaluationCaches caches;
    const Position position = readPosition(c.fen);
    EvalInfo info = caches.prepared(position);
    evaluatePieces(position, info);
    EXPECT_EQ(evaluateKingSafety<WHITE>(position, info), c.danger[WHITE]) << c.fen;
    EXPECT_EQ(evaluateKingSafety<BLACK>(position, info), c.danger[BLACK]) << c.fen;
    // The driver records each king's danger as the largest term counted against it.
    EvalInfo full;
    evaluatePosition(position, full, caches.pawns.data(), caches.shelters.data());
    EXPECT_EQ(full.threatMargin[WHITE], c.danger[WHITE]) << c.fen;
    EXPECT_EQ(full.threatMargin[BLACK], c.danger[BLACK]) << c.fen;
  }
}

TEST(KingSafetyTerms, BackRankAndSpace) {
  struct Case {
    const char* fen;
    int trapped[2];
    int space[2];
    int minorsSquared;
  };
  const Case cases[] = {
      // Pawns d2, e2, f2 free to move: not trapped. Space without minor pieces still
      // counts, though the driver multiplies it by 0.
      {"4k3/8/8/8/8/8/3PPP2/4K3 w - - 0 1", {0, 0}, {9, 12}, 0},
      // Blocked by black men: trapped. c2 is attacked by a black pawn; d5, e5 and f5 lie
      // behind Black's pawns and count twice.
      {"4k3/8/8/8/8/3ppp2/3PPP2/4K3 w - - 0 1", {1, 0}, {8, 15}, 0},
      {"4k3/3ppp2/3PPP2/8/8/8/8/4K3 b - - 0 1", {0, 1}, {15, 8}, 0},
      // After e4 and d4: White's safe squares c3-f4 and d2, e2 (8) plus the four behind
      // its centre pawns; Black keeps c6-f6.
      {"rnbqkbnr/pppppppp/8/8/3PP3/8/PPP2PPP/RNBQKBNR b KQkq - 0 1", {0, 0}, {12, 4}, 64},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {0, 0}, {8, 8}, 64},
  };
  EvaluationCaches caches;
  for (const Case& c : cases) {
    const Position position = readPosition(c.fen);
    const EvalInfo info = caches.afterPiecePass(position);
    EXPECT_EQ(isKingTrappedOnBackRank<WHITE>(position, info), c.trapped[WHITE]) << c.fen;
    EXPECT_EQ(isKingTrappedOnBackRank<BLACK>(position, info), c.trapped[BLACK]) << c.fen;
    EXPECT_EQ(evaluateSpace<WHITE>(position, info), c.space[WHITE]) << c.fen;
    EXPECT_EQ(evaluateSpace<BLACK>(position, info), c.space[BLACK]) << c.fen;
    EXPECT_EQ(getMinorPieceCountSquared(position), c.minorsSquared) << c.fen;
  }
}
