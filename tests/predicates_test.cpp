// The search's board tests on small positions: passed pawns, piece mobility with pins,
// checking moves and threat connections.
#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movepicker.h"
#include "board_fixtures.h"
#include "search/predicates.h"

namespace {

using namespace varnholt;
using namespace varnholt::search;
using board::packMove;
using varnholt::testing::readPosition;

TEST(SearchPredicates, PassedPawns) {
  Position position = readPosition("4k3/3p4/8/4P3/2p5/8/6P1/4K1N1 w - - 0 1");
  EXPECT_EQ(isPassedPawnOn(position, E5), 0);  // d7 guards d6
  EXPECT_EQ(isPassedPawnOn(position, G2), 1);
  EXPECT_EQ(isPassedPawnOn(position, C4), 1);  // Black's, heading down
  EXPECT_EQ(isPassedPawnOn(position, G1), 0);  // a knight is never a passed pawn
  EXPECT_EQ(isPassedPawnOn(position, A4), 0);  // empty
  EXPECT_EQ(isPassedPawnSquare(position, B6, WHITE), 1);
  EXPECT_EQ(isPassedPawnSquare(position, C5, WHITE), 0);
  EXPECT_EQ(isPassedPawnSquare(position, F3, BLACK), 0);  // g2 stands in the way
  EXPECT_EQ(isPassedPawnSquare(position, D7, WHITE), 1);  // the square's own man is not looked at
}

TEST(SearchPredicates, UnpinnedPieceMoves) {
  struct Case {
    const char* fen;
    Color color;
    int expected;
  };
  const Case cases[] = {
      {"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", WHITE, 0},  // king and pawns only
      {"7R/8/8/8/8/8/8/K1N5 w - - 0 1", WHITE, 14},              // the rook on h8 alone reaches 6
      {"4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1", WHITE, 0},            // the knight is pinned
      {"7k/8/8/8/8/8/4N3/4K3 w - - 0 1", WHITE, 6},
      {"4r2k/8/8/8/8/8/8/RN2K3 w - - 0 1", WHITE, 10},           // knight b1 3, then rook a1 7
      {"r3k3/8/8/8/8/8/8/4K3 b - - 0 1", BLACK, 10},
      {"7k/8/8/8/8/8/3pp3/3NK3 w - - 0 1", WHITE, 4},            // captures of enemy men count
  };
  for (const Case& c : cases) EXPECT_EQ(countUnpinnedPieceMoves(readPosition(c.fen), c.color), c.expected) << c.fen;
}

TEST(SearchPredicates, MoveGivesCheck) {
  struct Case {
    const char* fen;
    Move move;
    int expected;
  };
  const Case cases[] = {
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", packMove(E1, G1, 0), 1},         // the rook lands on the open f-file
      {"6k1/8/8/8/8/8/8/4K2R w K - 0 1", packMove(E1, G1, 0), 0},
      {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", packMove(E1, C1, 0), 0},
      {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", packMove(E1, C1, 0), 1},
      {"8/8/8/k2pP2R/8/8/8/4K3 w - d6 0 1", packMove(E5, D6, 0), 1},     // en passant opens the rank
      {"8/8/8/k2pP3/8/8/8/4K3 w - d6 0 1", packMove(E5, D6, 0), 0},
      {"8/8/8/8/k2pP2R/8/8/4K3 w - d6 0 1", packMove(E5, D6, 0), 0},     // another rank
      {"8/8/2k5/8/3pP3/8/8/4K3 b - e3 0 1", packMove(D4, E3, 0), 0},
      {"8/8/8/8/3pP3/8/5k2/4K3 b - e3 0 1", packMove(D4, E3, 0), 0},     // the new pawn attacks d2, f2
      {"8/8/8/8/3pP3/8/3K4/7k b - e3 0 1", packMove(D4, E3, 0), 1},      // ...and d2
      {"6k1/8/8/8/3N4/8/1B6/4K3 w - - 0 1", packMove(D4, F5, 0), 0},     // the diagonal ends at g7, not g8
      {"8/6k1/8/8/3N4/8/1B6/4K3 w - - 0 1", packMove(D4, F5, 0), 1},     // discovered by the bishop
      {"8/6k1/8/8/3N4/8/1B6/4K3 w - - 0 1", packMove(D4, E6, 0), 1},
      {"8/6k1/8/8/3K4/8/1B6/8 w - - 0 1", packMove(D4, E5, 0), 0},       // the king stays on the line
      {"8/6k1/8/8/3K4/8/1B6/8 w - - 0 1", packMove(D4, D5, 0), 1},
      {"8/6k1/8/8/3P4/8/1B6/4K3 w - - 0 1", packMove(D4, D5, 0), 1},
      {"8/1P6/8/8/8/8/8/1k2K3 w - - 0 1", packMove(B7, B8, QUEEN), 1},   // the pawn's origin does not block
      {"8/1P6/8/8/8/8/8/1k2K3 w - - 0 1", packMove(B7, B8, KNIGHT), 0},
      {"8/1P1k4/8/8/8/8/8/4K3 w - - 0 1", packMove(B7, B8, KNIGHT), 1},
      {"8/1P6/3k4/8/8/8/8/4K3 w - - 0 1", packMove(B7, B8, KNIGHT), 0},
      {"8/1P6/2k5/8/8/8/8/4K3 w - - 0 1", packMove(B7, B8, KNIGHT), 1},
      {"8/1P6/8/2k5/8/8/8/4K3 w - - 0 1", packMove(B7, B8, KNIGHT), 0},
      {"8/1P6/3k4/8/8/8/8/4K3 w - - 0 1", packMove(B7, B8, BISHOP), 1},
      {"8/1P6/8/8/8/8/8/4K1k1 w - - 0 1", packMove(B7, B8, ROOK), 0},
      {"k7/8/8/8/8/5n2/8/4K3 b - - 0 1", packMove(F3, D2, 0), 0},
      {"k7/8/8/8/8/5n2/8/2K5 b - - 0 1", packMove(F3, D2, 0), 0},
      {"k7/8/8/8/8/5n2/8/1K6 b - - 0 1", packMove(F3, D2, 0), 1},
      {"k7/8/8/8/8/8/4p3/1K6 b - - 0 1", packMove(E2, E1, QUEEN), 1},
      {"k7/8/8/8/8/8/8/1K1q4 b - - 0 1", packMove(D1, D3, 0), 1},
      {"k7/8/8/8/8/8/8/1K1q4 b - - 0 1", packMove(D1, D8, 0), 0},
      {"k7/8/8/8/8/8/2P5/1K1q4 b - - 0 1", packMove(D1, D3, 0), 0},      // c2 blocks
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", packMove(E1, F1, 0), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(moveGivesCheck(readPosition(c.fen), c.move), c.expected) << c.fen;
}

TEST(SearchPredicates, MoveConnectedToThreat) {
  struct Case {
    const char* fen;
    Move previous;
    Move threat;
    int expected;
  };
  const Case cases[] = {
      // The rook just came a8-c8: along its own line, back, or off the line.
      {"2r3k1/8/8/8/8/8/8/4K3 w - - 0 1", packMove(A8, C8, 0), packMove(C8, F8, 0), 0},
      {"2r3k1/8/8/8/8/8/8/4K3 w - - 0 1", packMove(A8, C8, 0), packMove(C8, A8, 0), 0},
      {"2r3k1/8/8/8/8/8/8/4K3 w - - 0 1", packMove(D8, C8, 0), packMove(C8, A8, 0), 0},  // behind its origin
      {"2r3k1/8/8/8/8/8/8/4K3 w - - 0 1", packMove(A8, C8, 0), packMove(C8, C2, 0), 1},
      // A knight's threat counts when it goes beyond the squares next to its origin.
      {"6k1/8/8/8/6n1/8/8/4K3 w - - 0 1", packMove(F6, G4, 0), packMove(G4, F2, 0), 1},
      {"6k1/8/8/8/6n1/8/8/4K3 w - - 0 1", packMove(F6, G4, 0), packMove(G4, E5, 0), 0},
      // The knight left d6, opening the bishop's diagonal to h2.
      {"1b4k1/8/8/8/4n3/8/8/4K3 w - - 0 1", packMove(D6, E4, 0), packMove(B8, H2, 0), 1},
      {"1b4k1/8/8/8/4n3/8/8/4K3 w - - 0 1", packMove(C6, E5, 0), packMove(B8, H2, 0), 0},
      // The threat goes to the square the move left.
      {"6k1/8/8/8/4n3/8/8/r3K3 w - - 0 1", packMove(D2, E4, 0), packMove(A1, D1, 0), 0},
      {"6k1/8/8/8/4n3/8/8/r3K3 w - - 0 1", packMove(D1, E3, 0), packMove(A1, D1, 0), 1},
      // The rook moved onto the e-file; the knight in front of the king steps away.
      {"6k1/4r3/8/8/4n3/8/8/4K3 w - - 0 1", packMove(A7, E7, 0), packMove(E4, C3, 0), 1},
      {"6k1/4r3/8/8/4n3/4P3/8/4K3 w - - 0 1", packMove(A7, E7, 0), packMove(E4, C3, 0), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isMoveConnected(c.previous, c.threat, readPosition(c.fen)), c.expected) << c.fen;
}

TEST(SearchPredicates, MoveAddressesThreat) {
  struct Case {
    const char* fen;
    Move move;
    Move threat;
    int expected;
  };
  const Case cases[] = {
      // The threatened knight steps away, to a safe square or into a pawn's reach.
      {"4k3/6p1/8/3p4/4N3/8/8/4K3 w - - 0 1", packMove(E4, C3, 0), packMove(D5, E4, 0), 1},
      {"4k3/6p1/8/3p4/4N3/8/8/4K3 w - - 0 1", packMove(E4, F6, 0), packMove(D5, E4, 0), 0},
      // A knight blocks the rook's line, defended by c3 or not.
      {"4k3/8/8/8/r6B/2P5/2N5/4K3 w - - 0 1", packMove(C2, D4, 0), packMove(A4, H4, 0), 1},
      {"4k3/8/8/8/r6B/8/2N5/4K3 w - - 0 1", packMove(C2, D4, 0), packMove(A4, H4, 0), 0},
      // A knight defends the bishop against the rook, but not against a pawn.
      {"4k3/8/8/8/r6B/8/8/4K1N1 w - - 0 1", packMove(G1, F3, 0), packMove(A4, H4, 0), 1},
      {"4k3/8/8/6p1/7B/8/8/4K1N1 w - - 0 1", packMove(G1, F3, 0), packMove(G5, H4, 0), 0},
      {"4k3/8/8/8/r6B/8/8/4K1N1 w - - 0 1", packMove(G1, E2, 0), packMove(A4, H4, 0), 0},
  };
  for (const Case& c : cases) {
    Position position = readPosition(c.fen);
    Position before = position;
    EXPECT_EQ(moveAddressesThreat(c.move, c.threat, position), c.expected) << c.fen;
    EXPECT_TRUE(position == before) << "the exchange test must restore the position";
  }
}

// Every legal move of the perft positions and of the positions one move later: the
// prediction made on the board before the move agrees with the position after it.
void expectCheckPredictions(SearchContext& context, int& movesSeen) {
  MoveList list;
  board::generateLegalMoveList(context, list);
  for (int i = 0; i < list.listCount; ++i) {
    Move move = list.moveList[i];
    int predicted = moveGivesCheck(context.position, move);
    board::makeMove(context, move);
    int actual = board::isSideToMoveInCheck(context.position);
    EXPECT_EQ(predicted, actual) << varnholt::testing::fenOf(context.rootPosition) << " move " << board::withoutMoveValue(move);
    ++movesSeen;
    board::unmakeMove(context);
  }
}

TEST(SearchPredicates, MoveGivesCheckAgreesWithMakingTheMove) {
  int movesSeen = 0;
  varnholt::testing::visitPerftTrees(1, [&](SearchContext& context) { expectCheckPredictions(context, movesSeen); });
  EXPECT_GT(movesSeen, 10000);
}

}  // namespace
