// The piece pass and the small counter terms: the whole pass of small positions
// worked out by hand, threat counts, blocked pawns and men in the enemy half.
#include <gtest/gtest.h>

#include "evaluation/interactions.h"
#include "evaluation/pieces.h"
#include "tests/board_fixtures.h"
#include "tests/evaluation_fixtures.h"

using namespace varnholt;
using namespace varnholt::evaluation;
using namespace varnholt::testing;

TEST(PiecePass, WorkedValues) {
  struct Case {
    const char* fen;
    PackedScore pass;  // every piece term of both colours, White's view
  };
  const Case cases[] = {
      // Knight e5 on a defended outpost attacking the unprotected d7 pawn, which cannot
      // move (d6 is blocked): mobility 7 (14, 10), outpost (11, 13) + (3, 3) on the
      // e-file, threat on the pawn (3, 5).
      {"7k/3p4/3P4/4N3/3P4/8/8/7K w - - 0 1", makeScore(14 + 11 + 3 + 3, 10 + 13 + 3 + 5)},
      // With d6 free the pawn's safe push d7-d6 reaches e5: no outpost.
      {"7k/3p4/8/4N3/3P4/8/8/7K w - - 0 1", makeScore(14 + 3, 10 + 5)},
      // Rook d1, open file: mobility 13 (11, 45), (20, 20).
      {"7k/8/8/8/8/8/8/3R3K w - - 0 1", makeScore(11 + 20, 45 + 20)},
      // An undefended black pawn ahead: mobility 11 (10, 44), (10, 10), the threat on the
      // pawn (2, 3), and d5, a hole of Black's, attacked (2, 2).
      {"7k/8/3p4/8/8/8/8/3R3K w - - 0 1", makeScore(10 + 10 + 2 + 2, 44 + 10 + 3 + 2)},
      // The pawn defended by c7: mobility 10 (10, 43) and 8 in the opening half only.
      {"7k/2p5/3p4/8/8/8/8/3R3K w - - 0 1", makeScore(10 + 8, 43)},
      // Rook h1 shut in by the king on g1: mobility 7 (7, 30), open file (20, 20),
      // trapped (48, 48).
      {"k7/8/8/8/8/8/8/6KR w - - 0 1", makeScore(7 + 20 - 48, 30 + 20 - 48)},
      // Rook h1 with g1 empty and the bishop on f1: rook mobility 8 (8, 37), open file,
      // trapped (12, 12); bishop mobility 7 (25, 23).
      {"k7/8/8/8/8/8/8/4KB1R w - - 0 1", makeScore(8 + 20 - 12 + 25, 37 + 20 - 12 + 23)},
      // Bishop a7 trapped by b6 (125, 125): mobility 2 (1, 0), square colour (1, 1), the
      // loose pawn behind it on its colour (0, 2), threat on it (3, 5).
      {"k7/B7/1p6/8/8/8/8/7K w - - 0 1", makeScore(1 + 1 + 3 - 125, 1 + 2 + 5 - 125)},
      // The same for Black, counted against Black.
      {"7k/8/8/8/8/1P6/b7/K7 b - - 0 1", makeScore(120, 117)},
      // Queen e1 on the king's file with a knight between: mobility 17 (7, 13), threat on
      // the knight (2, 2), x-ray (2, 5); the black knight: mobility 8 (14, 10) and an
      // undefended outpost (2, 3).
      {"4k3/8/8/4n3/8/8/8/4Q2K w - - 0 1", makeScore(7 + 2 + 2 - 14 - 2, 13 + 2 + 5 - 10 - 3)},
      // A pawn between adds no x-ray: mobility (7, 13) and the threat on the pawn (1, 1).
      {"4k3/8/8/4p3/8/8/8/4Q2K w - - 0 1", makeScore(7 + 1, 13 + 1)},
      // A knight with no square to count takes the table's first entry.
      {"k7/8/8/8/8/1P6/2P5/N6K w - - 0 1", makeScore(-14, -12)},
      // A queen with 27 counted squares.
      {"1K6/8/8/8/3Q4/8/7k/8 w - - 0 1", makeScore(7, 13)},
  };
  EvaluationCaches caches;
  for (const Case& c : cases) {
    const Position position = readPosition(c.fen);
    EvalInfo info = caches.prepared(position);
    evaluatePieces(position, info);
    EXPECT_EQ(info.score, c.pass) << c.fen;
  }
}

TEST(PiecePass, ThreatCountsAndTheMultipleAttackersBonus) {
  struct Case {
    const char* fen;
    int threats[2];
  };
  const Case cases[] = {
      {"k7/8/8/3r4/1N6/5B2/8/7K w - - 0 1", {2, 0}},  // knight and bishop both attack the rook
      {"k7/8/8/3r4/1N6/8/8/7K w - - 0 1", {1, 0}},
      {"k7/8/2p5/3N4/8/8/8/7K w - - 0 1", {0, 1}},    // the pawn's attack counts for Black
      {"k7/8/8/3q4/8/8/3Q4/7K w - - 0 1", {0, 0}},    // queens never count a threat
  };
  EvaluationCaches caches;
  for (const Case& c : cases) {
    const Position position = readPosition(c.fen);
    EvalInfo info = caches.prepared(position);
    evaluatePieces(position, info);
    EXPECT_EQ(info.threatCount[WHITE], c.threats[WHITE]) << c.fen;
    EXPECT_EQ(info.threatCount[BLACK], c.threats[BLACK]) << c.fen;
    info.score = PackedScore();
    addMultipleAttackersBonus<WHITE>(info);
    addMultipleAttackersBonus<BLACK>(info);
    const int sign = (c.threats[WHITE] > 1) - (c.threats[BLACK] > 1);
    EXPECT_EQ(info.score, makeScore(15, 25) * sign) << c.fen;
  }
}

TEST(CounterTerms, BlockedPawnsAndMenInTheEnemyHalf) {
  struct Case {
    const char* fen;
    int advanced[2];       // advancedPieceCount as the piece pass would leave it
    PackedScore expected;  // blocked pawns plus men in the enemy half, White's view
  };
  const Case cases[] = {
      {"4k3/8/8/3p4/3P4/8/8/4K3 w - - 0 1", {0, 0}, PackedScore()},  // each blocks the other
      {"4k3/8/8/3n4/3P4/8/8/4K3 w - - 0 1", {0, 0}, makeScore(-3, -10)},
      // Sixteen white men on ranks 5-8 take the weight of five or more (24); the black
      // king on rank 1 counts once with weight 2.
      {"RNBQKBNR/8/8/PPPPPPPP/8/8/8/7k w - - 0 1", {0, 0}, makeScore(16 * 24 - 2, 0)},
      {"RNBQKBNR/8/8/PPPPPPPP/8/8/8/7k w - - 0 1", {3, 1}, makeScore(19 * 24 - 2 * 2, 0)},
      {"4k3/8/8/8/1n6/8/8/4K3 w - - 0 1", {0, 0}, makeScore(-2, 0)},
  };
  EvaluationCaches caches;
  for (const Case& c : cases) {
    const Position position = readPosition(c.fen);
    EvalInfo info = caches.prepared(position);
    info.advancedPieceCount[WHITE] = c.advanced[WHITE];
    info.advancedPieceCount[BLACK] = c.advanced[BLACK];
    evaluateBlockedPawns(position, info);
    evaluateMenInEnemyHalf(position, info);
    EXPECT_EQ(info.score, c.expected) << c.fen;
  }
}

// The compile-time interaction tables: each Black row is its White row with the
// columns' colours swapped, every other row is empty, and the rows of White's kinds
// hold exactly the listed pairs (threats scaled by 125/100; a few worked by hand).
TEST(InteractionTables, MirroredRowsAndScaledPairs) {
  PackedScore threats[16][16] = {};
  PackedScore xrays[16][16] = {};
  for (const detail::InteractionPair& pair : detail::THREAT_PAIRS)
    threats[pair.from][pair.to] = makeScore(pair.opening * 125 / 100, pair.endgame * 125 / 100);
  for (const detail::InteractionPair& pair : detail::KING_XRAY_PAIRS)
    xrays[pair.from][pair.to] = makeScore(pair.opening, pair.endgame);
  for (PieceCode row = 0; row < 16; ++row)
    for (PieceCode column = 0; column < 16; ++column) {
      const bool whiteMan = row >= WHITE_KING && colorOf(row) == WHITE;
      const bool blackMan = row >= BLACK_KING && colorOf(row) == BLACK;
      for (const PieceInteractionTable* table : {&threatValue, &kingXrayValue}) {
        const PackedScore value = (*table)[row][column];
        if (blackMan) {
          EXPECT_EQ(value, (*table)[row ^ 1][column ^ 1]) << row << " " << column;
        } else if (!whiteMan) {
          EXPECT_EQ(value, PackedScore()) << row << " " << column;
        }
      }
      if (whiteMan) {
        EXPECT_EQ(threatValue[row][column], threats[row][column]) << row << " " << column;
        EXPECT_EQ(kingXrayValue[row][column], xrays[row][column]) << row << " " << column;
      }
    }
  EXPECT_EQ(threatValue[BLACK_PAWN][WHITE_QUEEN], makeScore(-10, -12));
  EXPECT_EQ(threatValue[WHITE_KNIGHT][BLACK_ROOK], makeScore(10, 12));
  EXPECT_EQ(threatValue[BLACK_QUEEN][WHITE_PAWN], makeScore(1, 1));
  EXPECT_EQ(kingXrayValue[BLACK_BISHOP][WHITE_ROOK], makeScore(15, 25));
  EXPECT_EQ(kingXrayValue[WHITE_QUEEN][WHITE_PAWN], makeScore(1, 2));
  EXPECT_EQ(kingXrayValue[BLACK_ROOK][BLACK_KING], makeScore(3, 5));
}
