// Pawn structure and passed pawns: the pawn sets and terms of small positions worked
// out by hand, the unstoppable-passer rules and the pawn cache's empty key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "evaluation/pawns.h"
#include "tests/board_fixtures.h"
#include "tests/evaluation_fixtures.h"

using namespace varnholt;
using namespace varnholt::evaluation;
using namespace varnholt::testing;

namespace {

Bitboard squares(std::initializer_list<Square> list) {
  Bitboard set = 0;
  for (Square square : list) set |= Bitboard{1} << square;
  return set;
}

}  // namespace

TEST(PawnStructure, PositionsWithoutPawnsAreAnalysedAtEveryCall) {
  EvaluationCaches caches;
  PawnHashEntry& slot = caches.pawns[0];
  for (const char* fen : {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "r3k3/8/8/8/8/8/8/R3K2R w KQq - 0 1"}) {
    const Position position = readPosition(fen);
    ASSERT_EQ(position.pawnHashValue, 0u) << fen;
    std::memset(static_cast<void*>(&slot.data), 0x5A, sizeof slot.data);
    const EvalInfo info = caches.prepared(position);
    EXPECT_EQ(slot.key, 0u) << fen;
    for (const PawnEntryData* data : {info.pawnEntry, &slot.data}) {
      for (Color color = 0; color < 2; ++color) {
        EXPECT_EQ(data->pawnAttacks[color] | data->passedPawns[color] | data->holes[color] |
                      data->pawnAttacksAfterPush[color],
                  0u)
            << fen;
        EXPECT_EQ(data->passerPresent[color] + data->pawnWeightOnLight[color] + data->pawnWeightOnDark[color], 0);
      }
      EXPECT_EQ(data->score, PackedScore()) << fen;
    }
  }
}

TEST(PawnStructure, SetsAndScoresOfSmallStructures) {
  struct Case {
    const char* fen;
    Bitboard weak[2], passed[2], candidates[2], doubled[2];
    PackedScore score;  // the pawn-structure score, White's view
  };
  const Case cases[] = {
      // b2 stands beside a2 and c2, so none is weak; b5 blocks b2 and guards a2 and c2's
      // paths, so a2 and c2 are candidates (2, 5) each; connected 4 + 5 + 5; b5 is
      // isolated on a file closed by b2 (13, 11).
      {"4k3/8/8/1p6/8/8/PPP5/4K3 w - - 0 1",
       {0, squares({B5})},
       {0, 0},
       {squares({A2, C2}), 0},
       {0, 0},
       makeScore(4 + 14 + 13, 10 + 11)},
      // Doubled on the d-file: d2 pays (8, 15) and, isolated behind its own pawn, (14, 11);
      // d4 is the passer, isolated on a half-open file (21, 16).
      {"4k3/8/8/8/3P4/8/3P4/4K3 w - - 0 1",
       {squares({D2, D4}), 0},
       {squares({D4}), 0},
       {0, 0},
       {squares({D2}), 0},
       makeScore(-8 - 14 - 21, -15 - 11 - 16)},
      // The candidate b4: one supporter (a3) against one sentry (c5) and one defender
      // against one attacker, (5, 11) on relative rank 3; b4 connected 5; a3 passed; c5
      // isolated on a half-open file (21, 16).
      {"4k3/8/8/2p5/1P6/P7/8/4K3 w - - 0 1",
       {0, squares({C5})},
       {squares({A3}), 0},
       {squares({B4}), 0},
       {0, 0},
       makeScore(5 + 5 + 21, 11 + 16)},
  };
  EvaluationCaches caches;
  for (const Case& c : cases) {
    const Position position = readPosition(c.fen);
    const EvalInfo info = caches.prepared(position);
    for (Color color = 0; color < 2; ++color) {
      EXPECT_EQ(info.weakPawns[color], c.weak[color]) << c.fen << " colour " << color;
      EXPECT_EQ(info.pawnEntry->passedPawns[color], c.passed[color]) << c.fen << " colour " << color;
      EXPECT_EQ(info.candidatePawns[color], c.candidates[color]) << c.fen << " colour " << color;
      EXPECT_EQ(info.doubledPawns[color], c.doubled[color]) << c.fen << " colour " << color;
    }
    EXPECT_EQ(info.pawnEntry->score, c.score) << c.fen;
  }
}

TEST(PassedPawns, WorkedTerms) {
  struct Case {
    const char* fen;
    int opening, endgame;  // 20 h d / 256 and e d / 256
    int unstoppableBonus;
  };
  const Case cases[] = {
      // h7 against the bare king on a1, White to move: outside the square with a free
      // path, so (0, 800) besides the base value: h 20, e 260, d 118.
      {"8/7P/8/8/8/8/8/k3K3 w - - 0 1", 20 * 20 * 118 / 256, 260 * 118 / 256, 800},
      // A rook on h8 stops rule a, and no other rule holds: e 260 + 20 (6 x 7 - 4 x 7).
      {"7R/7P/8/8/8/8/8/k3K3 w - - 0 1", 20 * 20 * 118 / 256, 540 * 118 / 256, 0},
      // With the king on g7 (touching the pawn and the promotion square) rule b decides.
      {"7R/6KP/8/8/8/8/8/k7 w - - 0 1", 20 * 20 * 118 / 256, 260 * 118 / 256, 800},
      // e7 with e8 under the black rook's control, not covered by White: 6 x 20, then +20
      // for a path without own men; e 260 + 20 (6 x 3 - 4 x 7) = 60 before; d 112.
      {"r6k/4P3/8/8/8/8/8/K7 w - - 0 1", 20 * 20 * 112 / 256, (60 + 120 + 20) * 112 / 256, 0},
      // The same square covered by the knight on f6: 10 x 20.
      {"r6k/4P3/5N2/8/8/8/8/K7 w - - 0 1", 20 * 20 * 112 / 256, (60 + 200 + 20) * 112 / 256, 0},
      // The a-pawn against king and knight: e 100 + 6 (42 - 20) + 14 x 6 + 6 = 322, and a
      // quarter more; d 115.
      {"7k/8/8/P7/8/8/8/2K4n w - - 0 1", 20 * 6 * 115 / 256, (322 + 322 / 4) * 115 / 256, 0},
      // Against a rook a quarter less; d 112.
      {"7k/8/8/P7/8/8/7r/2K5 w - - 0 1", 20 * 6 * 112 / 256, (322 - 322 / 4) * 112 / 256, 0},
      // Black's passer on h2 with its rook in front mirrors the second case.
      {"K3k3/8/8/8/8/8/7p/7r b - - 0 1", -(20 * 20 * 118 / 256), -(540 * 118 / 256), 0},
  };
  EvaluationCaches caches;
  for (const Case& c : cases) {
    const Position position = readPosition(c.fen);
    EvalInfo info = caches.afterPiecePass(position);
    info.threatMargin[WHITE] = info.threatMargin[BLACK] = 0;
    evaluatePassedPawns(position, info);
    EXPECT_EQ(info.score, makeScore(c.opening, c.endgame + c.unstoppableBonus)) << c.fen;
    const Color loser = c.endgame > 0 ? BLACK : WHITE;
    EXPECT_EQ(info.threatMargin[loser], std::max(std::abs(c.opening), std::abs(c.endgame))) << c.fen;
    EXPECT_EQ(info.threatMargin[otherColor(loser)], 0) << c.fen;
  }
}

TEST(PassedPawns, UnstoppablePasserRules) {
  struct Case {
    const char* fen;
    Square pawn;
    int expected;
  };
  const Case cases[] = {
      {"1k6/8/P7/1K6/8/8/8/8 w - - 0 1", A6, 1},  // rook pawn, king one file over, enemy king on rank 8
      {"1k6/8/P7/K7/8/8/8/8 w - - 0 1", A6, 0},   // the own king on the pawn's file
      {"1k6/8/P7/8/2K5/8/8/8 w - - 0 1", A6, 0},  // two files over
      {"8/8/1k6/8/P7/1K6/8/8 w - - 0 1", A4, 0},  // the enemy king below rank 7
      {"8/4k3/8/4P3/4K3/8/8/8 w - - 0 1", E5, 1},
      {"4k3/8/8/4P3/4K3/8/8/8 w - - 0 1", E5, 0},  // the enemy king on its last rank
      {"8/4k3/8/4P3/8/2K5/8/8 w - - 0 1", E5, 0},  // the own king two files away
      {"8/8/4k3/4P3/8/3K4/8/8 w - - 0 1", E5, 1},  // White to move
      {"8/8/4k3/4P3/8/3K4/8/8 b - - 0 1", E5, 0},  // Black to move, its king touching the pawn
      // Black's pawns: the enemy king's rank is counted from Black's side.
      {"8/8/8/8/4p3/4K3/8/4k3 w - - 0 1", E4, 0},  // the own king three ranks away
      {"8/8/8/8/4p3/4k3/8/4K3 b - - 0 1", E4, 0},  // the enemy king on Black's last rank
      {"8/8/4k3/8/4p3/8/4K3/8 w - - 0 1", E4, 1},  // the enemy king two squares from the pawn
  };
  for (const Case& c : cases) {
    const Position position = readPosition(c.fen);
    EXPECT_EQ(isUnstoppablePasser(position, c.pawn, colorOf(position.board[c.pawn])), c.expected) << c.fen;
  }
  const int bonuses[8] = {0, 0, 0, 81, 241, 481, 800, 0};
  for (int rank = 0; rank < 8; ++rank) EXPECT_EQ(getUnstoppablePasserBonus(rank), bonuses[rank]) << rank;
}
