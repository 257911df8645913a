// The evaluation driver: tempo, the phase blend and its scale factor, the
// king-and-pawn short cut, the live bishop-pair settings and the cache of whole
// evaluations.
#include <gtest/gtest.h>

#include "evaluation/bitbase.h"
#include "evaluation/endgame.h"
#include "evaluation/evaluation.h"
#include "protocol/parameters.h"
#include "tests/board_fixtures.h"
#include "tests/evaluation_fixtures.h"

using namespace varnholt;
using namespace varnholt::evaluation;
using namespace varnholt::testing;

namespace {

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The blend of the two halves for a scale factor, from White's view.
int blend(PackedScore score, int phase, int scale) {
  return (packedEndgameValue(score) * phase * scale +
          packedOpeningValue(score) * (256 - phase) * ((3 * scale + 16) / 4)) /
         4096;
}

}  // namespace

TEST(EvaluationRecords, PackedScoreReadsBackBothHalves) {
  EXPECT_EQ(makeScore(-1, 0).word, -1);
  EXPECT_EQ(packedOpeningValue(makeScore(-1, 0)), -1);
  EXPECT_EQ(packedEndgameValue(makeScore(-1, 0)), 0);
  EXPECT_EQ(packedOpeningValue(makeScore(5, -3)), 5);
  EXPECT_EQ(packedEndgameValue(makeScore(5, -3)), -3);
  EXPECT_EQ(packedEndgameValue(makeScore(-300, -700) + makeScore(-400, 200)), -500);
}

TEST(Evaluation, StartPositionScoresOnlyTheTempo) {
  EvaluationCaches caches;
  EXPECT_EQ(caches.evaluate(readPosition(START_FEN)), 20);
  EXPECT_EQ(caches.evaluate(readPosition("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1")), 20);
}

TEST(Evaluation, BlendAndScaleFactor) {
  struct Case {
    const char* fen;
    int scale;  // the side ahead's factor
  };
  const Case cases[] = {
      {START_FEN, 16},                                  // gamePhase 0: the opening half alone
      {"3k4/8/3K4/3P4/8/8/8/8 w - - 0 1", 16},          // won pawn ending, gamePhase 256
      {"6k1/2b5/8/8/8/8/8/3R2K1 w - - 0 1", 2},         // rook against bishop
      {"6k1/2b5/8/8/8/8/8/3R2K1 b - - 0 1", 2},
      {"6k1/8/8/8/8/8/3r4/1B1R2K1 w - - 0 1", 1},       // rook and bishop against rook
      {"6k1/3r4/8/8/8/8/8/QQ4K1 w - - 0 1", 16},        // two queens: never scaled
      {"8/8/8/4k3/8/8/8/R3K3 b - - 0 1", 16},           // rook against the bare king
      {"8/8/8/4k3/8/8/8/N3K3 w - - 0 1", 0},            // a lone knight cannot win
      {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", 0},             // bare kings: the bitbase does not decide
  };
  EvaluationCaches caches;
  for (const Case& c : cases) {
    const Position position = readPosition(c.fen);
    EvalInfo info;
    const int value = evaluatePosition(position, info, caches.pawns.data(), caches.shelters.data());
    const int white = blend(info.score, position.gamePhase, c.scale);
    EXPECT_EQ(value, position.activeColor == WHITE ? white : -white) << c.fen;
  }
  // The won pawn ending (gamePhase 256, scale 16) is the endgame half alone: the men's
  // squares, the tempo 10, the isolated pawn on a half-open file -16, the passer (h 6,
  // e 100 + 6 x 6 x 2 = 172, d 118) and the pawn blocked by the king -10.
  const Position won = readPosition("3k4/8/3K4/3P4/8/8/8/8 w - - 0 1");
  EXPECT_EQ(caches.evaluate(won), packedEndgameValue(won.pieceSquareBalance) + 10 - 16 + 172 * 118 / 256 - 10);
}

TEST(Evaluation, KingPawnMaterial) {
  struct Case {
    const char* fen;
    int expected;
  };
  const Case cases[] = {
      {"8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", 1},      {"8/4p3/8/4k3/8/8/4P3/4K3 b - - 0 1", 1},
      {"8/8/8/4k3/8/8/8/4K3 w - - 0 1", 1},        {"8/8/8/4k3/8/8/3PP3/4K3 w - - 0 1", 0},
      {"8/8/8/4k3/8/8/4N3/4K3 w - - 0 1", 0},      {"8/8/8/8/3pP3/8/8/k3K3 b - e3 0 1", 0},
      {"8/8/8/8/3pP3/8/8/k3K3 b - - 0 1", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(isKingPawnMaterial(readPosition(c.fen)), c.expected) << c.fen;
}

TEST(Evaluation, KingPawnShortCut) {
  EvaluationCaches caches;
  struct Case {
    const char* fen;
    bool drawn;
  };
  const Case cases[] = {
      {"8/3k4/8/3K4/3P4/8/8/8 w - - 0 1", true},
      {"k7/8/8/8/8/8/P7/2K5 w - - 0 1", true},
      {"8/8/3k4/8/3pP3/8/8/3K4 b - - 0 1", true},
      {"3k4/8/3K4/3P4/8/8/8/8 w - - 0 1", false},
      {"8/3k4/8/3K4/3P4/8/8/8 b - - 0 1", false},
  };
  for (const Case& c : cases) {
    const Position position = readPosition(c.fen);
    EXPECT_EQ(probeKingPawnBitbase(position) == KING_PAWN_DRAW, c.drawn) << c.fen;
    EvalInfo info;
    const int value = evaluatePosition(position, info, caches.pawns.data(), caches.shelters.data());
    if (c.drawn) {
      EXPECT_EQ(value, 0) << c.fen;
      // The exit comes straight after the pawn stage.
      EXPECT_EQ(info.score, caches.pawns[position.pawnHashValue & 0xFFFF].data.score) << c.fen;
    } else {
      EXPECT_NE(value, 0) << c.fen;
    }
  }
  // With an en-passant square the bitbase is not asked: the same drawn ending scores.
  EXPECT_NE(caches.evaluate(readPosition("8/8/3k4/8/3pP3/8/8/3K4 b - e3 0 1")), 0);
}

TEST(Evaluation, WonKingPawnEndingIsNeverScaledToADraw) {
  // The defending king stands in the rook pawn's path, which scales pawn-only material
  // to 0, yet White wins: Kb7 escorts the pawn home.
  EvaluationCaches caches;
  const Position position = readPosition("8/1K6/8/Pk6/8/8/8/8 w - - 0 1");
  ASSERT_EQ(scalePawnsOnly(position, WHITE), 0);
  ASSERT_EQ(probeKingPawnBitbase(position), KING_PAWN_WIN);
  EvalInfo info;
  const int value = evaluatePosition(position, info, caches.pawns.data(), caches.shelters.data());
  EXPECT_GT(value, 0);
  EXPECT_EQ(value, blend(info.score, position.gamePhase, 16));
  EXPECT_EQ(caches.evaluate(colourFlipped(position)), value);
  // With more pawns the bitbase has no say and the rule keeps its 0.
  EXPECT_EQ(caches.evaluate(readPosition("8/1K6/8/Pk6/P7/8/8/8 w - - 0 1")), 0);
}

TEST(Evaluation, BishopPairSettingsAreReadAtEveryCall) {
  EvaluationCaches caches;
  EvaluationParameters& parameters = protocol::evaluationParameters;
  const Position pair = readPosition("4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1");
  const Position knights = readPosition("4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1");
  const int withPair = caches.evaluate(pair), withKnights = caches.evaluate(knights);
  int32_t margin = 0;
  ASSERT_EQ(caches.evaluateThroughCache(pair, margin), withPair);
  const int32_t opening = parameters.bishopPairOpening, endgame = parameters.bishopPairEndgame;
  protocol::writeParameter(parameters.bishopPairOpening, opening + 200);
  protocol::writeParameter(parameters.bishopPairEndgame, endgame + 200);
  const int32_t knightOpening = parameters.knightOpening;
  protocol::writeParameter(parameters.knightOpening, knightOpening + 200);
  EXPECT_GT(caches.evaluate(pair), withPair);
  EXPECT_EQ(caches.evaluate(knights), withKnights);
  // The cache of whole evaluations gives no value of the old settings.
  EXPECT_EQ(caches.evaluateThroughCache(pair, margin), caches.evaluate(pair));
  protocol::writeParameter(parameters.bishopPairOpening, opening);
  protocol::writeParameter(parameters.bishopPairEndgame, endgame);
  protocol::writeParameter(parameters.knightOpening, knightOpening);
  EXPECT_EQ(caches.evaluate(pair), withPair);
  EXPECT_EQ(caches.evaluateThroughCache(pair, margin), withPair);
}

// Stored and found again, a whole evaluation gives what the searches read: the value
// and the side to move's threat margin.
TEST(Evaluation, CachedEvaluationGivesTheValueAndTheThreatMargin) {
  EvaluationCaches caches;
  int withMargin = 0;
  for (const EpdPosition& entry : loadPerftPositions()) {
    for (const Position& position : {readPosition(entry.fen), colourFlipped(readPosition(entry.fen))}) {
      EvalInfo info;
      const int value = evaluatePosition(position, info, caches.pawns.data(), caches.shelters.data());
      const int32_t expectedMargin = info.threatMargin[position.activeColor];
      withMargin += expectedMargin != 0;
      for (int lookUp = 0; lookUp < 2; ++lookUp) {
        int32_t margin = -1;
        EXPECT_EQ(caches.evaluateThroughCache(position, margin), value) << entry.fen << " " << lookUp;
        EXPECT_EQ(margin, expectedMargin) << entry.fen << " " << lookUp;
      }
    }
  }
  EXPECT_GT(withMargin, 10);
  clearEvalCache(caches.evals.data());
  for (const EvalHashEntry& slot : caches.evals) ASSERT_EQ(slot.key, 0u);
}
