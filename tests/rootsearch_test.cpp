// The root driver end to end: mates found with mate scores, no move at a mate or a
// stalemate, the first iteration completing under a stop, the easy move and a node
// count that repeats exactly.
#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/move.h"
#include "search/search.h"
#include "search_fixtures.h"
#include "tests/mate_oracle.h"

namespace {

using namespace varnholt;
using namespace varnholt::testing;

struct MateCase {
  const char* fen;
  int moves;
};

TEST(RootSearch, FindsForcedMatesWithMateScores) {
  const MateCase cases[] = {
      {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 1},
      {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 2},
      {"8/8/8/8/8/6K1/R7/7k w - - 0 1", 1},
      {"8/8/8/8/8/5K2/1R6/6k1 w - - 0 1", 3},
  };
  for (const MateCase& c : cases) {
    auto context = makeSearchContext(c.fen);
    ASSERT_TRUE(attackerMates(*context, c.moves)) << c.fen;
    ASSERT_FALSE(attackerMates(*context, c.moves - 1)) << c.fen;

    uint32_t result = searchIterations(*context, 2 * c.moves + 4);
    EXPECT_EQ(board::getMoveKey(result), MATE_VALUE - (2 * c.moves - 1)) << c.fen;
    EXPECT_EQ(context->bestMove, result);
    // The move found mates as quickly as the solver says.
    board::makeMove(*context, board::withoutMoveValue(result));
    EXPECT_TRUE(defenderLoses(*context, c.moves)) << c.fen;
    board::unmakeMove(*context);
    // Mate within the iteration's reach ends the search before the receiver stops it.
    EXPECT_LT(context->iteration, 2 * c.moves + 4) << c.fen;
  }
}

TEST(RootSearch, NoMoveAtCheckmateOrStalemate) {
  const char* const fens[] = {
      "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1",  // mated
      "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",  // stalemated
  };
  for (const char* fen : fens) {
    auto context = makeSearchContext(fen);
    uint32_t result = searchIterations(*context, 3);
    EXPECT_EQ(board::withoutMoveValue(result), NO_MOVE) << fen;
    EXPECT_EQ(board::getMoveKey(result), NO_VALUE) << fen;
    EXPECT_EQ(context->iteration, 1) << fen;
    EXPECT_EQ(context->rootMoveCount, 0) << fen;
  }
}

TEST(RootSearch, SameNodeCountRunAfterRun) {
  const char* fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 4 9";
  auto first = makeSearchContext(fen);
  uint32_t firstResult = searchIterations(*first, 6);
  auto second = makeSearchContext(fen);
  uint32_t secondResult = searchIterations(*second, 6);
  EXPECT_GT(first->nodeCount, 1000u);
  EXPECT_EQ(first->nodeCount, second->nodeCount);
  EXPECT_EQ(firstResult, secondResult);
  EXPECT_EQ(first->iteration, 7);  // stopped as iteration 7 began
}

TEST(RootSearch, AStopEndsTheFirstIterationOnceItHasABestMove) {
  const char* fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  auto reference = makeSearchContext(fen);
  MoveList list;
  legalMoves(*reference, list);
  const Move firstRootMove = board::withoutMoveValue(list.moveList[0]);

  // A stop request as the first root move starts: that move is still searched to the
  // end and becomes the best move, then the search ends.
  auto requested = makeSearchContext(fen);
  uint32_t result = searchIterations(*requested, 0);
  EXPECT_EQ(board::withoutMoveValue(result), firstRootMove);
  EXPECT_EQ(requested->iteration, 1);

  // The hard limit raised before any root move has a value must not leave the search
  // without a best move.
  hardStopInFirstIteration = true;
  auto limited = makeSearchContext(fen);
  limited->targetMs = 1;
  limited->limitMs = 1;
  uint32_t limitedResult = searchIterations(*limited, 5);
  hardStopInFirstIteration = false;
  EXPECT_EQ(board::withoutMoveValue(limitedResult), firstRootMove);
  EXPECT_EQ(limited->iteration, 1);
}

// Eight pawns a side on their seventh ranks: the first iteration's quiescence search
// runs for tens of millions of nodes at the fifth root move. A stop must still end it.
TEST(RootSearch, AStopEndsAnExplodingFirstIteration) {
  auto context = makeSearchContext("R3K2R/P1PPQPB1/BN2PNP1/3pn3/1P2p3/2n2q1P/pppbbppp/r3k2r w KQkq - 0 1");
  stopAtIteration = 1;  // raised at every root move, the first included
  search::storeRelaxed(search::newGameFlag, uint8_t{1});
  uint32_t result = search::runIterativeDeepening(*context, nullptr);
  EXPECT_EQ(context->iteration, 1);
  EXPECT_TRUE(board::isLegalMove(context->rootPosition, board::withoutMoveValue(result)));
  EXPECT_LT(context->nodeCount, 5000000u);
}

TEST(RootSearch, EasyMoveWithOneLegalMove) {
  auto context = makeSearchContext("7k/8/8/8/8/8/r7/K1r5 w - - 0 1");  // only Kxa2
  MoveList list;
  ASSERT_EQ(legalMoves(*context, list), 1);
  uint32_t result = searchIterations(*context, 3);
  EXPECT_EQ(board::withoutMoveValue(result), board::withoutMoveValue(list.moveList[0]));
  EXPECT_EQ(context->easyMove, 1);
}

}  // namespace
