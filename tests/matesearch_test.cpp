// The mate search against the brute-force mate finder of tests/mate_oracle.h.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "board/attacks.h"
#include "board/move.h"
#include "board/makemove.h"
#include "board/movepicker.h"
#include "search/context.h"
#include "search/hashtable.h"
#include "search/matesearch.h"
#include "tests/board_fixtures.h"
#include "tests/mate_oracle.h"

using namespace varnholt;
using namespace varnholt::search;

namespace {

struct MateFixture {
  SearchContext context;
  uint16_t history[HISTORY_TABLE_SIZE];
  MoveList mateList;
};

std::unique_ptr<MateFixture> makeFixture(const char* fen) {
  auto fixture = std::make_unique<MateFixture>();
  varnholt::testing::setUpContext(fixture->context, varnholt::testing::readPosition(fen));
  fixture->context.historyTable = fixture->history;
  return fixture;
}

// Each winning first move with the length of its fastest mate, up to maxMoves.
std::map<uint16_t, int> bruteForceWinners(const char* fen, int maxMoves) {
  auto fixture = makeFixture(fen);
  return varnholt::testing::findMatingFirstMoves(fixture->context, maxMoves);
}

struct MateCase {
  const char* fen;
  int mateDepth;
};

// Every mate of these positions within mateDepth has the same length, so the mate
// search appends every winning first move in each iteration that reaches it.
const MateCase MATE_CASES[] = {
    {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 1},                               // back rank
    {"7k/8/6K1/8/8/8/8/RR6 w - - 0 1", 1},                                     // two rook mates
    {"r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 1},  // Qxf7
    {"7k/8/5K2/8/8/8/8/6R1 w - - 0 1", 2},                                     // only Kf7
    {"7k/8/8/6K1/8/8/8/1Q6 w - - 0 1", 2},                                      // a king move first
    {"7k/8/8/6K1/8/8/8/5R2 w - - 0 1", 3},
    {"5r2/8/8/8/6k1/8/8/7K b - - 0 1", 3},                                     // the same for Black
    {"7k/7p/5K2/8/8/8/8/6R1 w - - 0 1", 3},
    {"7k/8/7K/8/8/8/8/6B1 w - - 0 1", 3},                                      // no mate
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 2},            // no mate
};

}  // namespace

TEST(MateSearch, WinningFirstMovesMatchBruteForce) {
  for (const MateCase& test : MATE_CASES) {
    SCOPED_TRACE(test.fen);
    std::map<uint16_t, int> expected = bruteForceWinners(test.fen, test.mateDepth);
    for (auto [move, length] : expected) ASSERT_EQ(length, expected.begin()->second) << "mixed mate lengths";
    auto fixture = makeFixture(test.fen);
    runMateSearch(fixture->context, &fixture->mateList, test.mateDepth);

    std::set<uint16_t> found;
    for (int i = 0; i < fixture->mateList.listCount; ++i) {
      Move entry = fixture->mateList.moveList[i];
      uint16_t move = static_cast<uint16_t>(entry);
      ASSERT_TRUE(expected.count(move)) << "not a mate: " << move;
      EXPECT_EQ(board::getMoveKey(entry), MATE_VALUE + 1 - 2 * expected[move]);
      found.insert(move);
    }
    std::set<uint16_t> expectedMoves;
    for (auto [move, length] : expected) expectedMoves.insert(move);
    EXPECT_EQ(found, expectedMoves);
    EXPECT_EQ(fixture->context.iteration, test.mateDepth * 2 - 1);
    if (expected.empty()) {
      EXPECT_EQ(fixture->mateList.listCount, 0);
    } else {
      EXPECT_GE(fixture->context.pvValue, MATE_THRESHOLD);
      EXPECT_TRUE(expected.count(static_cast<uint16_t>(fixture->context.bestMove)));
    }
  }
}

TEST(MateSearch, FastMateIsAppendedInEveryLaterIteration) {
  // One mate in 1 (Ra8), none other within 3: the move is appended in iterations 1, 2 and 3.
  const char* fen = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";
  ASSERT_EQ(bruteForceWinners(fen, 3).size(), 1u);
  auto fixture = makeFixture(fen);
  runMateSearch(fixture->context, &fixture->mateList, 3);
  ASSERT_EQ(fixture->mateList.listCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(board::getMoveKey(fixture->mateList.moveList[i]), 29999);
  EXPECT_EQ(fixture->context.iteration, 5);
}

TEST(MateSearch, OutOfRangeDepthsRunCleanly) {
  // A checkmated side: every iteration is cheap, so the clamped depth shows in `iteration`.
  const char* mated = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";
  for (int depth : {0, -1, -1000, 1000, MAX_MATE_DEPTH + 1}) {
    SCOPED_TRACE(depth);
    auto fixture = makeFixture(mated);
    fixture->context.iteration = -7;
    runMateSearch(fixture->context, &fixture->mateList, depth);
    EXPECT_EQ(fixture->mateList.listCount, 0);
    EXPECT_EQ(fixture->context.iteration, depth > 0 ? 2 * MAX_MATE_DEPTH - 1 : -7);
    EXPECT_EQ(fixture->context.state, STATE_STOP);
  }
}

TEST(MateSearch, HalfMoveClockBeyondTheKeyHistory) {
  // A clock of 150 asks for 74 keys behind each node; the scan must stop at the first.
  auto fixture = makeFixture("7k/8/5K2/8/8/8/8/6R1 w - - 150 90");
  ASSERT_EQ(fixture->context.position.halfMoveClock, 150);
  runMateSearch(fixture->context, &fixture->mateList, 2);
  EXPECT_GT(fixture->mateList.listCount, 0);
}

TEST(MateSearch, RepetitionInsideTheSearchScoresZero) {
  auto fixture = makeFixture("7k/8/5K2/8/8/8/8/6R1 w - - 2 1");
  SearchContext& context = fixture->context;
  context.drawScore[WHITE] = context.drawScore[BLACK] = 5;
  board::makeMove(context, board::packMove(F6, G6, 0));
  board::makeMove(context, board::packMove(H8, G8, 0));
  ASSERT_EQ(context.position.halfMoveClock, 4);
  PvLine line;
  // From here White mates in two (Rf1 Kh8 Rf8)...
  EXPECT_EQ(searchMate(context, -MATE_VALUE, MATE_VALUE, 2, 3, &line), MATE_VALUE - 5);
  EXPECT_EQ(line.length, 3);
  // ...unless the position already stood four plies before, which the clock reaches.
  context.keyHistory[GAME_HISTORY_KEYS + 2 - 4] = context.position.hashValue;
  resetHashTable(*context.hashTable);
  EXPECT_EQ(searchMate(context, -MATE_VALUE, MATE_VALUE, 2, 3, &line), 0);
}

TEST(MateSearch, LegalReplyToCheck) {
  struct ReplyCase {
    const char* fen;
    int expected;
  };
  const ReplyCase cases[] = {
      {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", 0},                // the queen is guarded
      {"7k/6Q1/8/8/8/8/8/6K1 b - - 0 1", 1},                // the king takes the queen
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 0},             // back rank
      {"R5k1/5ppp/8/8/8/8/4r3/6K1 b - - 0 1", 1},           // the rook blocks on e8
      {"R5k1/4bppp/8/8/8/8/8/6K1 b - - 0 1", 1},            // the bishop blocks on f8
      {"R5k1/r4ppp/8/8/8/8/8/6K1 b - - 0 1", 1},            // the rook takes the checker
      {"R5k1/6pp/3N4/3q4/8/8/8/6K1 b - - 0 1", 1},          // the queen takes or blocks
      {"R5k1/6pp/3N4/3q4/2B5/8/8/6K1 b - - 0 1", 0},        // ...but it is pinned
      {"6rk/5Npp/8/8/8/8/8/6K1 b - - 0 1", 0},              // smothered
      {"7k/6pp/6N1/8/8/8/8/6K1 b - - 0 1", 1},              // the pawn takes the knight
      {"3rR2k/6pp/6N1/8/8/8/8/6K1 b - - 0 1", 0},           // double check: captures do not help
      {"7k/5p1p/8/8/8/8/8/B1K3R1 b - - 0 1", 1},            // f7f6 blocks
      {"7k/7p/8/8/8/8/8/B1K3R1 b - - 0 1", 0},
      {"k7/p2p4/8/8/8/8/8/1R4KB b - - 0 1", 1},             // d7d5 blocks
      {"1RB5/3Q4/8/k7/1Pp5/P7/8/7K b - b3 0 1", 1},         // only cxb3 en passant
      {"1RB5/3Q4/8/k7/1P6/P7/8/7K b - - 0 1", 0},
  };
  for (const ReplyCase& test : cases) {
    SCOPED_TRACE(test.fen);
    auto fixture = makeFixture(test.fen);
    const Position& position = fixture->context.position;
    ASSERT_TRUE(board::isSideToMoveInCheck(position));
    MoveList list;
    board::generateLegalMoveList(fixture->context, list);
    EXPECT_EQ(hasLegalReply(position), test.expected);
    EXPECT_EQ(hasLegalReply(position), list.listCount > 0 ? 1 : 0);
  }
}

// Every position in check three plies from the perft positions: the reply test agrees
// with the legal list (the SAN writer's mate mark reads it too).
TEST(MateSearch, LegalReplyAgreesWithTheLegalListInPerftTrees) {
  int checks = 0;
  varnholt::testing::visitPerftTrees(3, [&](SearchContext& context) {
    if (!board::isSideToMoveInCheck(context.position)) return;
    ++checks;
    MoveList list;
    board::generateLegalMoveList(context, list);
    EXPECT_EQ(hasLegalReply(context.position), list.listCount > 0 ? 1 : 0) << varnholt::testing::fenOf(context.position);
  });
  EXPECT_GT(checks, 1000);
}

TEST(MateSearch, HistoryAgingHalvesRoundingUp) {
  auto fixture = makeFixture("7k/8/8/8/8/8/8/K7 w - - 0 1");
  fixture->history[0] = 1;
  fixture->history[1] = 16385;
  fixture->history[HISTORY_TABLE_SIZE - 1] = 2;
  ageHistoryTable(fixture->context);
  EXPECT_EQ(fixture->history[0], 1);
  EXPECT_EQ(fixture->history[1], 8193);
  EXPECT_EQ(fixture->history[2], 0);
  EXPECT_EQ(fixture->history[HISTORY_TABLE_SIZE - 1], 1);
}
