// The alpha-beta and quiescence nodes on small positions: draws by the fifty-move rule
// and by repetition, mate and stalemate scores, the singular test's empty node, stand
// pat and the hand-over to the quiescence search.
#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/move.h"
#include "evaluation/evaluation.h"
#include "search/search.h"
#include "search_fixtures.h"

namespace {

using namespace varnholt;
using namespace varnholt::testing;
using board::packMove;

// A context whose current node is at ply 1, as if the root had just moved into fen.
std::unique_ptr<SearchContext> nodeAtPlyOne(const char* fen) {
  auto context = makeSearchContext(fen);
  context->ply = 1;
  context->iteration = 1;
  context->bestMove = NO_MOVE;
  context->plyRecords[0].move = packMove(A1, A1, 0);
  context->plyRecords[0].givesCheck = board::isSideToMoveInCheck(context->position);
  context->plyRecords[0].capturedPiece = 0;
  search::resetHashTable(search::sharedHashTable);
  return context;
}

int search(SearchContext& context, int depth, Move excluded = NO_MOVE, int alpha = -MATE_VALUE, int beta = MATE_VALUE,
           bool pvNode = true) {
  PvLine pv;
  return search::searchAlphaBeta(context, alpha, beta, 1, depth, pvNode, false, &pv, excluded);
}

int quiesce(SearchContext& context, int depth = 0, int alpha = -MATE_VALUE, int beta = MATE_VALUE) {
  PvLine pv;
  return search::quiescenceSearch(context, alpha, beta, 1, depth, true, &pv);
}

int staticEval(const SearchContext& context) {
  EvalInfo info;
  return evaluation::evaluatePosition(context.position, info, context.pawnCache, context.shelterCache);
}

TEST(NodeSearch, MateAndStalemateScores) {
  auto mated = nodeAtPlyOne("7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(search(*mated, 4), 1 - MATE_VALUE);
  EXPECT_EQ(quiesce(*mated), 1 - MATE_VALUE);

  auto stalemated = nodeAtPlyOne("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
  EXPECT_EQ(search(*stalemated, 4), 0);
  // The quiescence search has no stalemate test: it stands pat.
  EXPECT_EQ(quiesce(*stalemated), staticEval(*stalemated));
}

TEST(NodeSearch, FiftyMoveRule) {
  // White takes the rook on a2, unless the clock has already run out.
  auto counted = nodeAtPlyOne("4k3/8/8/8/8/8/r7/R3K3 w - - 101 80");
  EXPECT_EQ(search(*counted, 4), 0);
  EXPECT_EQ(quiesce(*counted), 0);
  auto live = nodeAtPlyOne("4k3/8/8/8/8/8/r7/R3K3 w - - 100 80");
  EXPECT_GT(search(*live, 4), 300);
}

TEST(NodeSearch, RepetitionFourPliesBack) {
  auto context = nodeAtPlyOne("4k3/8/8/8/8/8/r7/R3K3 w - - 10 40");
  uint64_t key = context->position.hashValue;
  // The same key 2 plies back is no repetition, 4 plies back it is (entry ply + 96).
  context->keyHistory[GAME_HISTORY_KEYS + 1 - 2] = key;
  EXPECT_GT(search(*context, 4), 300);
  context->keyHistory[GAME_HISTORY_KEYS + 1 - 4] = key;
  EXPECT_EQ(search(*context, 4), 0);
  EXPECT_EQ(quiesce(*context), 0);
  // Beyond the reach of the half-move clock it does not count.
  context->position.halfMoveClock = 3;
  EXPECT_GT(search(*context, 4), 300);
}

TEST(NodeSearch, SingularTestWithOnlyTheExcludedMove) {
  auto context = nodeAtPlyOne("7k/8/8/8/8/8/r7/K1r5 w - - 0 1");  // only Kxa2
  EXPECT_EQ(search(*context, 6, packMove(A1, A2, 0), 99, 100), 99);
}

TEST(NodeSearch, DepthBelowOnePlyIsQuiescence) {
  auto viaNode = nodeAtPlyOne("r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 3");
  int value = search(*viaNode, 1);
  auto direct = nodeAtPlyOne("r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 3");
  EXPECT_EQ(value, quiesce(*direct));
  EXPECT_EQ(viaNode->nodeCount, direct->nodeCount);
}

TEST(NodeSearch, QuiescenceStandsPatAndTakesHangingMen) {
  auto quiet = nodeAtPlyOne("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
  EXPECT_EQ(quiesce(*quiet), staticEval(*quiet));

  // The queen on d5 hangs to the knight: the capture is found whatever the depth.
  auto hanging = nodeAtPlyOne("4k3/8/8/3q4/8/4N3/8/4K3 w - - 0 1");
  int standPat = staticEval(*hanging);
  EXPECT_LT(standPat, -800);
  EXPECT_GT(quiesce(*hanging, 0), standPat + 800);
  EXPECT_GT(quiesce(*hanging, -2), standPat + 800);
}

TEST(NodeSearch, TranspositionTableCuts) {
  struct Case {
    int storedValue;
    int bound;
    int depth;
    int alpha;
    int beta;
    bool pvNode;
    int expected;  // NO_VALUE: searched, not cut
  };
  const Case cases[] = {
      {1234, search::BOUND_EXACT, 6, -MATE_VALUE, MATE_VALUE, false, 1234},
      {1234, search::BOUND_EXACT, 7, -MATE_VALUE, MATE_VALUE, false, NO_VALUE},  // depth byte 6 is too shallow
      {1234, search::BOUND_EXACT, 6, -MATE_VALUE, MATE_VALUE, true, NO_VALUE},   // never on the principal variation
      {500, search::BOUND_LOWER, 6, 399, 400, false, 500},
      {500, search::BOUND_LOWER, 6, 599, 600, false, NO_VALUE},
      {29950, search::BOUND_LOWER, 6, 399, 400, false, 400},    // a mate bound cuts at beta
      {-500, search::BOUND_UPPER, 6, -400, -399, false, -500},
      {-500, search::BOUND_UPPER, 6, -600, -599, false, NO_VALUE},
      {-29950, search::BOUND_UPPER, 6, -400, -399, false, -400},  // ... and at alpha
  };
  for (const Case& c : cases) {
    auto context = nodeAtPlyOne("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    search::storeHashEntry(search::sharedHashTable, context->position.hashValue, c.storedValue, 6, NO_MOVE, c.bound);
    int value = search(*context, c.depth, NO_MOVE, c.alpha, c.beta, c.pvNode);
    if (c.expected != NO_VALUE) {
      EXPECT_EQ(value, c.expected) << c.storedValue << " at depth " << c.depth;
      EXPECT_EQ(context->nodeCount, 1u);
    } else {
      EXPECT_GT(context->nodeCount, 1u) << c.storedValue << " at depth " << c.depth;
    }
  }
}

}  // namespace
