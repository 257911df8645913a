#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "tests/board_fixtures.h"

using namespace varnholt;
using namespace varnholt::board;
using namespace varnholt::testing;

namespace {

std::vector<Move> pseudoLegalMoves(const Position& position) {
  std::vector<Move> moves;
  forEveryMoveWord([&](Move move) {
    if (isPseudoLegalMove(position, move)) moves.push_back(move);
  });
  return moves;
}

Position derivedCopy(const Position& position) {
  Position copy = position;
  derivePositionState(copy);
  return copy;
}

// Makes every pseudo-legal move of the context's position in each of the three ways,
// checks the made position against a full derivation and requires each unmake to
// restore the context byte for byte (apart from what the first make legitimately
// writes: its PlyRecord and key-history entry, which the snapshot already holds).
void checkEveryMove(SearchContext& context, const std::string& where) {
  const Position before = context.position;
  const int ply = context.ply;
  std::vector<unsigned char> snapshot(sizeof(SearchContext));
  for (Move move : pseudoLegalMoves(before)) {
    SCOPED_TRACE(where + " move " + std::to_string(move));
    int result = makeMove(context, move);
    ASSERT_EQ(context.ply, ply + 1);
    ASSERT_EQ(context.keyHistory[GAME_HISTORY_KEYS + ply], before.hashValue);
    const Position made = context.position;
    ASSERT_EQ(made, derivedCopy(made));
    ASSERT_EQ(made.gamePhase, gamePhaseTable[made.phaseMaterial]);
    unmakeMove(context);
    ASSERT_EQ(context.position, before);
    ASSERT_EQ(context.ply, ply);
    std::memcpy(snapshot.data(), &context, sizeof(SearchContext));

    auto expectRestored = [&](int again) {
      ASSERT_EQ(again, result);
      ASSERT_EQ(context.position, made);
      unmakeMove(context);
      ASSERT_EQ(std::memcmp(snapshot.data(), &context, sizeof(SearchContext)), 0);
    };
    expectRestored(makeMove(context, move));
    saveUndoRecord(context);
    expectRestored(makeMoveBySide(context, move));
    saveUndoRecord(context);
    expectRestored(before.activeColor == WHITE ? makeWhiteMove(context, move) : makeBlackMove(context, move));
  }
}

}  // namespace

TEST(MakeMove, EveryMoveTwoPliesDeepRestoresTheContext) {
  for (const auto& entry : loadPerftPositions()) {
    Position root = readPosition(withClocks(entry.fen));
    auto context = makeContext(root);
    checkEveryMove(*context, entry.fen);
    for (Move move : pseudoLegalMoves(root)) {
      if (!isLegalMove(root, move)) continue;
      makeMove(*context, move);
      checkEveryMove(*context, entry.fen + " after " + std::to_string(move));
      unmakeMove(*context);
      ASSERT_EQ(context->position, root);
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(MakeMove, SpecialMovesReachTheExpectedPositions) {
  struct Case {
    const char* fen;
    const char* moves;  // made in turn; the last result is checked
    int result;
    const char* after;
  };
  const Case cases[] = {
      // The square behind a double step is set whether or not a pawn can take.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "e2e4", 0,
       "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
      // Castling through f1, which the rook on f8 attacks: reported, made anyway.
      {"k4r2/8/8/8/8/8/8/4K2R w K - 7 1", "e1g1", 1, "k4r2/8/8/8/8/8/8/5RK1 b - - 0 1"},
      // The king's target is left to the own-king test.
      {"k5r1/8/8/8/8/8/8/4K2R w K - 7 1", "e1g1", 0, "k5r1/8/8/8/8/8/8/5RK1 b - - 0 1"},
      {"k7/8/8/8/8/8/8/r3K2R w K - 7 1", "e1g1", 1, "k7/8/8/8/8/8/8/r4RK1 b - - 0 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 5 9", "e8c8", 0, "2kr3r/8/8/8/8/8/8/R3K2R w KQ - 0 9"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 5 9", "e1c1 e8g8", 0, "r4rk1/8/8/8/8/8/8/2KR3R w - - 0 9"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1e2", 0, "r3k2r/8/8/8/8/8/4K3/R6R b kq - 1 1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", 0, "R3k2r/8/8/8/8/8/8/4K2R b Kk - 0 1"},
      {"r3k2r/8/8/8/8/8/1B6/R3K2R w KQkq - 3 1", "b2h8", 0, "r3k2B/8/8/8/8/8/8/R3K2R b KQq - 0 1"},
      {"4k3/3p4/8/4P3/8/8/8/4K3 b - - 4 1", "d7d5 e5d6", 0, "4k3/8/3P4/8/8/8/8/4K3 b - - 0 1"},
      {"4k3/8/8/8/2pP4/8/8/4K3 b - d3 0 1", "c4d3", 0, "4k3/8/8/8/8/3p4/8/4K3 w - - 0 1"},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8n", 0, "1N2k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"4k3/8/8/8/8/8/p7/1R2K3 b - - 0 1", "a2b1n", 0, "4k3/8/8/8/8/8/8/1n2K3 w - - 0 1"},
      {"4k3/8/8/8/8/8/p7/4K3 b - - 3 1", "a2a1q", 0, "4k3/8/8/8/8/8/8/q3K3 w - - 0 1"},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 3 1", "a7a8r", 0, "R3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      // The null move: side, square and key change, the clock stays.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 7 1", "0000", 0, "4k3/8/8/3pP3/8/8/8/4K3 b - - 7 1"},
      {"4k3/8/8/8/8/8/8/4K3 w - - 7 1", "e1d1 0000 d1c1", 0, "4k3/8/8/8/8/8/8/2K5 b - - 9 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    const Position start = readPosition(c.fen);
    auto context = makeContext(start);
    std::istringstream moves(c.moves);
    std::string text;
    int result = -1, count = 0;
    while (moves >> text) {
      result = makeMove(*context, moveFromText(text));
      ++count;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(context->position, readPosition(c.after));
    EXPECT_EQ(fenOf(context->position), c.after);
    while (count-- > 0) unmakeMove(*context);
    EXPECT_EQ(context->position, start);
    EXPECT_EQ(context->ply, 0);
  }
}

TEST(MakeMove, CountsSignatureAndKeysTrackCapturesAndPromotions) {
  Position start = readPosition("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
  auto context = makeContext(start);
  makeMove(*context, moveFromText("a7b8n"));
  const Position& made = context->position;
  EXPECT_EQ(made.board[B8], WHITE_KNIGHT);
  EXPECT_EQ(made.materialSignature, materialSignatureIncrement[WHITE_KNIGHT]);
  EXPECT_EQ(made.numberOfPawns[WHITE], 0);
  EXPECT_EQ(made.numberOfPieces[WHITE], 2);
  EXPECT_EQ(made.numberOfPieces[BLACK], 1);
  EXPECT_EQ(made.pawnHashValue, 0u);
  EXPECT_EQ(made.phaseMaterial, 1);
  unmakeMove(*context);

  // Capturing the rook on h8 changes the key by the two rights keys beside the men.
  start = readPosition("r3k2r/8/8/8/8/8/1B6/R3K2R w KQkq - 3 1");
  context = makeContext(start);
  makeMove(*context, moveFromText("b2h8"));
  uint64_t expected = ~start.hashValue ^ zobristKeys[WHITE_BISHOP][B2] ^ zobristKeys[WHITE_BISHOP][H8] ^
                      zobristKeys[BLACK_ROOK][H8] ^ zobristKeys[0][15] ^ zobristKeys[0][11];
  EXPECT_EQ(context->position.hashValue, expected);
  EXPECT_EQ(context->position.castlingRights, 11);
}

TEST(Moves, WordOperations) {
  EXPECT_EQ(isSameMove(packMoveWithValue(E2, E4, 0, 100), packMoveWithValue(E2, E4, 0, -5)), 1);
  EXPECT_EQ(isSameMove(NO_MOVE, packMove(A1, B4, QUEEN)), 0);
  Move valued = packMoveWithValue(E2, E4, 0, -1);
  EXPECT_EQ(valued & 0xFFFF0000u, 0xFFFF0000u);
  EXPECT_EQ(static_cast<int16_t>(getMoveValue(valued)), -1);
  EXPECT_EQ(getMoveFrom(valued), E2);
  EXPECT_EQ(getMoveTo(valued), E4);
  EXPECT_EQ(getMovePromotion(packMove(A7, A8, KNIGHT)), KNIGHT);
  // Replacing the high half keeps the move and reads back signed, the extremes included.
  const Move promotion = packMoveWithValue(H7, H8, QUEEN, 4000);
  for (int value : {-32768, -30000, -1, 0, 1, 32767}) {
    Move replaced = withMoveValue(promotion, value);
    EXPECT_EQ(getMoveKey(replaced), value);
    EXPECT_EQ(withoutMoveValue(replaced), packMove(H7, H8, QUEEN)) << value;
    Move entry = promotion;
    setMoveScore(&entry, value);
    EXPECT_EQ(entry, replaced) << value;
  }
  for (PieceCode piece = WHITE_KING; piece <= BLACK_QUEEN; ++piece) {
    uint32_t killer = packKillerMove(promotion, piece);
    EXPECT_EQ(getKillerPiece(killer), piece);
    EXPECT_EQ(isSameMove(killer, promotion), 1);
  }
  // No position lets a piece play NO_MOVE or the null move.
  for (const auto& entry : loadPerftPositions()) {
    Position position = readPosition(withClocks(entry.fen));
    ASSERT_EQ(isPseudoLegalMove(position, NO_MOVE), 0);
    ASSERT_EQ(isPseudoLegalMove(position, NULL_MOVE), 0);
  }
}
