// The material table, the endgame scale rules and the lone-king placement terms.
#include <gtest/gtest.h>

#include <string>

#include "board/bitboard.h"
#include "evaluation/endgame.h"
#include "evaluation/evaluation.h"
#include "evaluation/material.h"
#include "tests/board_fixtures.h"
#include "tests/evaluation_fixtures.h"

using namespace varnholt;
using namespace varnholt::evaluation;
using namespace varnholt::testing;
using board::countBits;

namespace {

// Kings on e1 and e8 with the named men (Q, R, N, L light bishop, D dark bishop, P),
// White's on ranks 1 and 2, Black's on ranks 7 and 8.
Position materialPosition(const std::string& white, const std::string& black) {
  Position position;
  board::clearPosition(position);
  position.board[E1] = WHITE_KING;
  position.board[E8] = BLACK_KING;
  for (Color color = 0; color < 2; ++color) {
    const std::string& men = color == WHITE ? white : black;
    const int backRank = color == WHITE ? 0 : 7, pawnRank = color == WHITE ? 1 : 6;
    const int lightFile = color == WHITE ? 5 : 2, darkFile = color == WHITE ? 2 : 5;
    const int otherFiles[5] = {0, 1, 3, 6, 7};
    int nextFile = 0, nextPawn = 0;
    for (char man : men) {
      if (man == 'P') {
        position.board[makeSquare(nextPawn++, pawnRank)] = PAWN | color;
      } else if (man == 'L' || man == 'D') {
        position.board[makeSquare(man == 'L' ? lightFile : darkFile, backRank)] = BISHOP | color;
      } else {
        const PieceCode kind = man == 'Q' ? QUEEN : man == 'R' ? ROOK : KNIGHT;
        position.board[makeSquare(otherFiles[nextFile++], backRank)] = kind | color;
      }
    }
  }
  board::derivePositionState(position);
  return position;
}

}  // namespace

TEST(MaterialTable, ChancesAndRulesOfListedEndings) {
  struct Case {
    const char* white;
    const char* black;
    int chance[2];
    int rule[2];
  };
  const Case cases[] = {
      {"P", "", {16, 0}, {1, 0}},      {"PP", "", {8, 0}, {1, 0}},      {"", "", {0, 0}, {0, 0}},
      {"N", "", {0, 0}, {0, 0}},       {"L", "", {0, 0}, {0, 0}},       {"NN", "", {0, 0}, {0, 0}},
      {"LD", "", {16, 0}, {0, 0}},     {"LN", "", {16, 0}, {0, 0}},     {"NNN", "", {16, 0}, {0, 0}},
      {"R", "", {16, 0}, {0, 0}},      {"Q", "", {16, 0}, {0, 0}},      {"NN", "P", {16, 4}, {2, 1}},
      {"LP", "", {16, 0}, {3, 0}},     {"LP", "D", {0, 0}, {3, 0}},     {"LPP", "D", {8, 0}, {3, 0}},
      {"RP", "R", {16, 1}, {5, 0}},    {"RP", "L", {16, 0}, {4, 0}},    {"RPP", "R", {16, 1}, {6, 0}},
      {"QP", "Q", {16, 1}, {7, 0}},    {"QPP", "Q", {16, 1}, {8, 0}},   {"R", "L", {2, 0}, {0, 0}},
      {"R", "N", {2, 0}, {0, 0}},      {"Q", "R", {16, 1}, {0, 0}},     {"Q", "RR", {1, 8}, {0, 0}},
      {"LD", "R", {1, 1}, {0, 0}},     {"LD", "N", {8, 0}, {0, 0}},     {"NP", "N", {4, 0}, {0, 0}},
      {"P", "N", {4, 0}, {1, 0}},      {"P", "L", {0, 0}, {1, 0}},      {"RP", "RP", {16, 16}, {5, 5}},
  };
  for (const Case& c : cases) {
    const Position position = materialPosition(c.white, c.black);
    const std::string what = std::string("K") + c.white + " vs K" + c.black;
    const MaterialInfo& record = materialInfo[getMaterialIndex(position)];
    EXPECT_EQ(record.winningChance[WHITE], c.chance[WHITE]) << what;
    EXPECT_EQ(record.winningChance[BLACK], c.chance[BLACK]) << what;
    EXPECT_EQ(record.scaleRule[WHITE], c.rule[WHITE]) << what;
    EXPECT_EQ(record.scaleRule[BLACK], c.rule[BLACK]) << what;
    // The same material with the colours swapped reads the mirrored record.
    const MaterialInfo& swapped = materialInfo[getMaterialIndex(colourFlipped(position))];
    EXPECT_EQ(swapped.winningChance[BLACK], c.chance[WHITE]) << what;
    EXPECT_EQ(swapped.winningChance[WHITE], c.chance[BLACK]) << what;
    EXPECT_EQ(swapped.scaleRule[BLACK], c.rule[WHITE]) << what;
    EXPECT_EQ(swapped.scaleRule[WHITE], c.rule[BLACK]) << what;
  }
}

TEST(MaterialTable, ClassesCapCountsAndKeepBishopColours) {
  // Two light bishops count as one bishop colour, three knights and four rooks are capped.
  const Position position = readPosition("1r1rk1r1/1r6/8/8/8/8/PPPPP3/NNNNKB1B w - - 0 1");
  const unsigned index = getMaterialIndex(position);
  EXPECT_EQ(index % 512, 3u * 32 + 3u * 128 + CLASS_LIGHT_BISHOP);
  EXPECT_EQ(index / 512, 3u * 2);
  // Ten queens lie beyond the counts play can reach and read an empty entry.
  EXPECT_EQ(materialClassTable[10], 0);
  EXPECT_EQ(materialClassTable[9], 1);
  // More pawns than a game allows, from text, stay inside the table.
  const Position crowded = readPosition("4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1");
  EXPECT_EQ(getMaterialIndex(crowded) % 512, 3u * 128);
  EvaluationCaches caches;
  caches.evaluate(crowded);
}

// Every record against the rules asked directly, trades computed on demand, for each
// colour as x.
TEST(MaterialTable, EveryRecordFollowsTheRules) {
  auto chance = [](int x, int y) {
    if (!classifyMaterial(x, y).canWin) return 0;
    if (x >> 7) return computeWinningChances(x, y);
    const ClassPair traded = removeBalancedMaterial(x, y);
    if (!classifyMaterial(traded.x, traded.y).canWin) return 1;
    return computeReducedChances(x, y);
  };
  int mismatches = 0;
  for (int white = 0; white < MATERIAL_CLASS_COUNT; ++white)
    for (int black = 0; black < MATERIAL_CLASS_COUNT; ++black) {
      const MaterialInfo& record = materialInfo[white + MATERIAL_CLASS_COUNT * black];
      const bool same = record.winningChance[WHITE] == chance(white, black) &&
                        record.winningChance[BLACK] == chance(black, white) &&
                        record.scaleRule[WHITE] == classifyMaterial(white, black).ruleId &&
                        record.scaleRule[BLACK] == classifyMaterial(black, white).ruleId;
      if (!same && ++mismatches <= 5) ADD_FAILURE() << "classes " << white << " against " << black;
    }
  EXPECT_EQ(mismatches, 0);
}

TEST(MaterialTable, TradesLeaveTheUnbalancedMaterial) {
  // Queen for queen, then the rooks: the pawn stays.
  const ClassPair traded = removeBalancedMaterial(1 + 2 + 128, 1 + 2);
  EXPECT_EQ(traded.x, 128);
  EXPECT_EQ(traded.y, 0);
  // Two knights and a rook against a lone rook keep their pieces: the rooks stay.
  const ClassPair protectedPair = removeBalancedMaterial(64 + 2, 2);
  EXPECT_EQ(protectedPair.x, 64 + 2);
  EXPECT_EQ(protectedPair.y, 2);
  // A lone bishop trades against a knight.
  const ClassPair minor = removeBalancedMaterial(CLASS_DARK_BISHOP + 2, 32);
  EXPECT_EQ(minor.x, 2);
  EXPECT_EQ(minor.y, 0);
}

TEST(ScaleRules, PawnsOnlyAndWrongRookPawn) {
  const Position hPawn = readPosition("7k/8/8/8/8/7P/8/2K5 w - - 0 1");
  EXPECT_EQ(scalePawnsOnly(hPawn, WHITE), 0);
  EXPECT_EQ(scalePawnsOnly(readPosition("7k/8/8/8/8/7P/1P6/2K5 w - - 0 1"), WHITE), 16);
  EXPECT_EQ(scalePawnsOnly(readPosition("k7/8/8/8/8/7P/8/2K5 w - - 0 1"), WHITE), 16);
  // Black's a-pawn with the White king on a1.
  EXPECT_EQ(scalePawnsOnly(readPosition("4k3/8/8/8/p7/8/8/K7 b - - 0 1"), BLACK), 0);

  // A light bishop cannot reach h8: the h-pawn alone is lost when the king holds it.
  const Position wrong = readPosition("7k/8/8/8/7P/8/8/2K2B2 w - - 0 1");
  EXPECT_EQ(getRookPawnSquares(wrong, WHITE), 0u);
  EXPECT_EQ(scaleBishopAndPawns(wrong, WHITE), 0);
  EXPECT_EQ(scaleBishopAndPawns(readPosition("8/8/8/3k4/7P/8/8/2K2B2 w - - 0 1"), WHITE), 16);
  EXPECT_EQ(scaleBishopAndPawns(readPosition("7k/8/8/8/P7/8/8/2K2B2 w - - 0 1"), WHITE), 16);
  // A g-pawn beside it keeps the h-pawn counted.
  EXPECT_EQ(countBits(getRookPawnSquares(readPosition("7k/8/8/8/6PP/8/8/2K2B2 w - - 0 1"), WHITE)), 2);
  // Opposite bishops: one pawn more than the defender's bishops is not enough.
  const Position opposite = readPosition("4k3/2b5/8/8/3P4/2P5/8/2K2B2 w - - 0 1");
  EXPECT_TRUE(hasOppositeBishops(opposite));
  EXPECT_EQ(scaleBishopAndPawns(opposite, WHITE), 8);
  EXPECT_EQ(scaleBishopAndPawns(readPosition("4k3/2b5/8/8/3P4/8/8/2K2B2 w - - 0 1"), WHITE), 0);
  EXPECT_FALSE(hasOppositeBishops(readPosition("4k3/3b4/8/8/3P4/8/8/2K2B2 w - - 0 1")));
}

TEST(ScaleRules, KnightsRooksAndQueens) {
  struct Case {
    const char* fen;
    int rule;
    Color side;
    int factor;
  };
  const Case cases[] = {
      {"4k3/8/8/1p6/8/8/8/2NNK3 w - - 0 1", 2, WHITE, 0},       // b5 is beyond the knights' reach
      {"4k3/8/1p6/8/8/8/8/2NNK3 w - - 0 1", 2, WHITE, 8},
      {"4k3/8/8/8/p7/8/8/2NNK3 w - - 0 1", 2, WHITE, 8},
      {"5k2/4K3/4P3/8/8/8/8/r6R w - - 0 1", 5, WHITE, 16},      // sixth-rank pawn, king beside
      {"1k6/K7/P7/8/8/8/8/r6R w - - 0 1", 5, WHITE, 2},         // the same on the a-file
      {"5k2/8/4P3/8/4K3/8/8/r6R w - - 0 1", 5, WHITE, 2},       // own king too far back
      {"7k/8/8/8/4P3/8/8/r3K2R w - - 0 1", 5, WHITE, 16},       // the defending king is not in front
      {"r6R/8/8/8/8/4p3/4k3/5K2 b - - 0 1", 5, BLACK, 16},     // Black's, mirrored
      {"8/1k6/8/P1P5/8/8/8/r3K2R w - - 0 1", 6, WHITE, 4},      // a- and c-pawns with the king in front
      {"8/1k6/8/P3P3/8/8/8/r3K2R w - - 0 1", 6, WHITE, 16},
      {"1k6/8/8/P1P5/8/8/8/r3K2R w - - 0 1", 6, WHITE, 16},     // king on the last rank
      {"6k1/8/8/8/2P5/3K4/8/q6Q w - - 0 1", 7, WHITE, 16},      // unblocked c-pawn, own king nearer
      {"K7/8/8/8/2P5/8/4k3/q6Q w - - 0 1", 7, WHITE, 8},
      {"2k5/8/8/8/2P5/3K4/8/q6Q w - - 0 1", 7, WHITE, 4},       // blocked
      {"1k6/8/8/8/P7/3K4/8/q6Q w - - 0 1", 7, WHITE, 1},        // blocked rook pawn below the seventh
      {"6k1/8/8/8/P7/1K6/8/q6Q w - - 0 1", 7, WHITE, 4},
      {"1k6/8/P1P5/8/8/8/8/q3K2Q w - - 0 1", 8, WHITE, 16},
      {"1k6/8/PP6/8/8/8/8/q3K2Q w - - 0 1", 8, WHITE, 4},
      {"6k1/8/8/8/8/8/8/q3K2Q w - - 0 1", 4, WHITE, 16},
      {"6k1/8/8/8/8/8/8/q3K2Q w - - 0 1", 9, WHITE, 16},
  };
  for (const Case& c : cases)
    EXPECT_EQ(getEndgameScaleFactor(readPosition(c.fen), c.rule, c.side), c.factor) << c.fen << " rule " << c.rule;
}

TEST(WeakKing, PlacementDrivesTowardsTheRightCorner) {
  // King and rook against the bare king in the corner.
  const Position rook = readPosition("k7/8/2K5/8/8/8/8/7R w - - 0 1");
  EXPECT_TRUE(isWeakerPawnlessSide(rook, BLACK));
  EXPECT_FALSE(isWeakerPawnlessSide(rook, WHITE));
  EXPECT_EQ(evaluateWeakKingPlacement(rook, BLACK), 15 * (3 - 0 + 6) - 5 * 2 + 35);
  // Bishop and knight with a dark bishop: the dark corner a1 is worth more than a8.
  const Position lightCorner = readPosition("k7/8/2K5/8/8/8/8/2B3N1 w - - 0 1");
  const Position darkCorner = readPosition("8/8/8/8/8/2K5/8/k1B3N1 w - - 0 1");
  EXPECT_EQ(evaluateWeakKingPlacement(lightCorner, BLACK), 15 * (3 + 21 - 3 * 7) - 5 * 2 + 35);
  EXPECT_EQ(evaluateWeakKingPlacement(darkCorner, BLACK), 15 * (3 + 21 - 0) - 5 * 2 + 35);
  // A pawn on the board, or equal material, leaves the terms out.
  EXPECT_FALSE(isWeakerPawnlessSide(readPosition("k7/8/2K5/8/8/8/P7/7R w - - 0 1"), BLACK));
  EXPECT_FALSE(isWeakerPawnlessSide(readPosition("k7/8/2K5/8/8/8/8/6rR w - - 0 1"), BLACK));
}
