// The picker: its plans, the hash move and killers, the capture filter, and what each
// plan hands out, checked against moves found without the generators.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "board/bitboard.h"
#include "board/movegen.h"
#include "movegen_fixtures.h"

using namespace varnholt;
using namespace varnholt::board;
using namespace movegen_test;

namespace {

// Positions with castling, en passant, promotions, pins, checks and double checks.
const char* const PICKER_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/8/8/2k5/2pP4/8/B7/4K3 b - d3 0 1",          // en passant out of a check
    "8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1",           // en passant that exposes the king
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1",    // castling through attacked squares
    "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "3k4/3pp3/8/8/8/8/3PP3/3K4 w - - 0 1",
    "R7/7k/8/8/8/5n2/8/r3K3 w - - 0 1",            // double check
    "4r2k/8/8/b7/2N5/2B5/8/4K3 w - - 0 1",         // check with a pinned blocker
    "r6K/1PP5/8/8/8/8/8/k7 w - - 0 1",             // check answered by promotions
    "7k/8/8/3pP3/4K3/8/8/8 w - d6 0 1",
    "4k3/8/8/8/8/8/3q4/R3K2R w KQ - 0 1",
    "rnb2k1r/pp1Pbppp/2p5/q7/2B5/8/PPPQNnPP/RNB1K2R w KQ - 3 9",
    "2r1k3/1P6/8/8/8/8/6p1/4K2R w K - 0 1",
};

// The ordering key is dropped, so moves that two sources keyed differently still compare equal.
// Order and repeats are lost in the set, so a test that cares about either must look at the vector
// itself.
std::set<uint64_t> lowBits(const std::vector<Move>& moves) {
  std::set<uint64_t> set;
  for (Move move : moves) set.insert(withoutMoveValue(move));
  return set;
}

bool isLegalHere(Board& b, Move move) { return isLegalMove(b.position(), move) != 0; }

// Drains a picker and checks: nothing comes twice, every move is pseudo-legal, the legal
// ones are exactly the legal moves, the position is untouched.
void expectEachLegalMoveOnce(Board& b, MovePicker& picker, const std::string& label) {
  // A full copy is taken first, because the picker works on the board's own position and must
  // leave it as it found it.
  const Position before = b.position();
  std::vector<Move> moves = drain(picker);
  EXPECT_TRUE(b.position() == before) << label;
  std::set<uint64_t> seen;
  std::vector<Move> legal;
  for (Move move : moves) {
    EXPECT_TRUE(seen.insert(withoutMoveValue(move)).second) << label << ": " << moveText(move) << " twice";
    EXPECT_TRUE(isPseudoLegalMove(b.position(), move)) << label << ": " << moveText(move);
    // A picker may hand out pseudo-legal moves that leave the own king attacked, so these are
    // sifted out before the comparison instead of counting as errors.
    if (isLegalHere(b, move)) legal.push_back(move);
  }
  EXPECT_EQ(lowBits(legal), lowBits(bruteForceLegalMoves(b.position()))) << label;
}

int inCheck(Board& b) { return isSideToMoveInCheck(b.position()); }

// A killer carries the code of the piece that moves, read here from the from-square. Call this
// while that piece still stands there, before the move is made.
uint32_t killerOf(Board& b, Move move) {
  return packKillerMove(move, b.position().board[getMoveFrom(move)]);
}

// The capture filter restated for the expected sets: a man taking one of at least its own value
// passes at once, and the exchange count decides the rest. Pawn takes queen needs no exchange,
// while queen takes pawn passes only if the exchange does not lose material.
bool passesFilter(Position& position, Move move) {
  return pieceValue[position.board[getMoveTo(move)]] >= pieceValue[position.board[getMoveFrom(move)]] ||
         getStaticExchangeValue(position, move) >= 0;
}

// The move is played on a fresh board built from the FEN, so the caller's position stays
// untouched. After the move the opponent is to move, which is why the test asks about the side to
// move.
bool givesCheck(const char* fen, Move move) {
  Board copy(fen);
  makeMove(*copy.context, move);
  return isSideToMoveInCheck(copy.position()) != 0;
}

// A pawn changes file only when it captures, so this also recognises en passant, where the target
// square is empty.
bool isPawnCapture(const Position& position, Move move) {
  return kindOf(position.board[getMoveFrom(move)]) == PAWN && fileOf(getMoveFrom(move)) != fileOf(getMoveTo(move));
}

// A run of successive moves from one stage. A stage that hands out nothing leaves no entry.
struct Stage {
  int code;
  std::vector<Move> moves;
};

// The hand-out split by the stage that produced each move.
std::vector<Stage> drainByStage(MovePicker& picker) {
  std::vector<Stage> stages;
  for (Move move = getNextMove(picker); move != NO_MOVE; move = getNextMove(picker)) {
    // The index is read after the call, when it still points at the stage that produced the move
    // just returned.
    int code = stageTable[picker.stageIndex];
    if (stages.empty() || stages.back().code != code) stages.push_back({code, {}});
    stages.back().moves.push_back(move);
  }
  return stages;
}

// A stage without moves gives an empty list, so callers can compare it with an empty expected set
// and need no special case.
std::vector<Move> movesOfStage(const std::vector<Stage>& stages, int code) {
  for (const Stage& stage : stages)
    if (stage.code == code) return stage.moves;
  return {};
}

// Equal neighbours are allowed. Starting at 1 keeps the index valid for lists of no or one move,
// which count as sorted.
bool descendingKeys(const std::vector<Move>& moves) {
  for (size_t i = 1; i < moves.size(); ++i)
    if (getMoveKey(moves[i - 1]) < getMoveKey(moves[i])) return false;
  return true;
}

}  // namespace

// Five plans lie end to end in one flat table, and each begins with code 0 and ends with code 1.
// The plan at 9, for example, reads 0, 2, 9, 1 and stops just before the next start, 13. A stage
// added to one plan therefore moves the start of every plan behind it.
TEST(MovePicker, StageTables) {
  const int32_t expected[STAGE_TABLE_SIZE] = {0, 2, 4, 5, 6, 1, 0, 7, 1, 0, 2, 9, 1, 0, 3, 1, 0, 2, 8, 1};
  for (int i = 0; i < STAGE_TABLE_SIZE; ++i) EXPECT_EQ(stageTable[i], expected[i]) << i;
  const int32_t starts[PLAN_COUNT] = {0, 6, 9, 13, 16};
  for (int i = 0; i < PLAN_COUNT; ++i) EXPECT_EQ(stagePlanStart[i], starts[i]);
  // The lowest bit of a piece code is its colour, so both colours of a kind must share one rank.
  for (int piece : {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING}) EXPECT_EQ(captureRank[piece], captureRank[piece | 1]);
  EXPECT_EQ(captureRank[0], 0);
  EXPECT_EQ(captureRank[WHITE_KING], 6);
  // A promotion that captures adds six times the victim's rank to this bonus. With a rook of rank
  // 4, the queen gets 4000 + 24 = 4024 and the knight -27998 + 24 = -27974, which keeps
  // under-promotions far behind the quiet moves at -24000.
  EXPECT_EQ(promotionBonus[WHITE_QUEEN], 4000);
  EXPECT_EQ(promotionBonus[WHITE_KNIGHT], -27998);
  EXPECT_EQ(initMovegenerationModule(), 0);
}

TEST(MovePicker, MainPlanHandsOutEveryPseudoLegalMoveOnce) {
  for (const char* fen : PICKER_POSITIONS) {
    Board b(fen);
    MovePicker picker;
    // The last argument stays 0 even where the side to move is in check, so the main plan runs on
    // every position. That is why the result is measured against the pseudo-legal moves and not
    // the legal ones.
    initMovePicker(picker, b.position(), b.killers(), b.history.get(), NO_MOVE, 0);
    std::vector<Move> moves = drain(picker);
    // The set comparison below would hide a move handed out twice, so the sizes are compared
    // first.
    EXPECT_EQ(moves.size(), lowBits(moves).size()) << fen;
    EXPECT_EQ(lowBits(moves), lowBits(bruteForcePseudoLegalMoves(b.position()))) << fen;
  }
}

TEST(MovePicker, EveryLegalMoveOnceWithEachHashMove) {
  for (const char* fen : PICKER_POSITIONS) {
    Board b(fen);
    std::vector<Move> legal = bruteForceLegalMoves(b.position());
    // Every legal move takes its turn as hash move, so castling, en passant, each promotion piece
    // and check evasions are all covered.
    for (Move hash : legal) {
      MovePicker picker;
      initMovePicker(picker, b.position(), b.killers(), b.history.get(), hash, inCheck(b));
      Move first = getNextMove(picker);
      EXPECT_EQ(withoutMoveValue(first), withoutMoveValue(hash)) << fen << " hash " << moveText(hash);
      // The call above has already used up the first move, so the picker is set up again before
      // the full drain.
      initMovePicker(picker, b.position(), b.killers(), b.history.get(), hash, inCheck(b));
      expectEachLegalMoveOnce(b, picker, std::string(fen) + " hash " + moveText(hash));
    }
  }
}

TEST(MovePicker, EveryLegalMoveOnceWithKillers) {
  for (const char* fen : PICKER_POSITIONS) {
    Board b(fen);
    std::vector<uint32_t> quiet;
    for (Move move : bruteForceLegalMoves(b.position()))
      if (isQuietMove(move, b.position())) quiet.push_back(killerOf(b, move));
    // The move bits are those of a real quiet move but the piece code is a black queen, to see
    // that a killer is also matched against the piece on its from-square.
    const uint32_t wrongPiece = quiet.empty() ? NO_MOVE : packKillerMove(quiet[0], WHITE_QUEEN ^ 1);
    std::vector<std::vector<uint32_t>> slotSets = {
        {NO_MOVE, NO_MOVE, NO_MOVE, NO_MOVE},
    };
    // Windows of four that overlap by one: eight quiet moves give i = 0 and 3. Writing the test as
    // i + 3 < size avoids an unsigned underflow on short lists, and with fewer than four quiet
    // moves only the empty set is tried.
    for (size_t i = 0; i + 3 < quiet.size(); i += 3) {
      slotSets.push_back({quiet[i], quiet[i + 1], quiet[i + 2], quiet[i + 3]});
      slotSets.push_back({wrongPiece, NO_MOVE, quiet[i + 2], quiet[i + 3]});
      // The same killer stands in slots 1 and 2 here, and it must still be handed out once.
      slotSets.push_back({NO_MOVE, quiet[i], quiet[i], quiet[i + 1]});
    }
    for (const auto& slots : slotSets) {
      // The last quiet move is also the last killer of a window when the list has 4, 7, 10 and so
      // on moves. Hash move and killer then coincide, and the move may come only once.
      for (Move hash : {static_cast<Move>(NO_MOVE), quiet.empty() ? NO_MOVE : withoutMoveValue(quiet.back())}) {
        // The slots are written again for each picker, so that no run depends on what an earlier
        // one left in them.
        for (int i = 0; i < 4; ++i) b.killers()[i] = slots[i];
        MovePicker picker;
        initMovePicker(picker, b.position(), b.killers(), b.history.get(), hash, inCheck(b));
        expectEachLegalMoveOnce(b, picker, std::string(fen) + " with killers");
      }
    }
  }
}

TEST(MovePicker, QuiescencePlansHandOutWhatTheyShould) {
  for (const char* fen : PICKER_POSITIONS) {
    Board b(fen);
    if (inCheck(b)) {
      MovePicker picker;
      initQuiescenceMovePicker(picker, b.position(), b.killers(), b.history.get(), 0, 1);
      // A new picker stands on the opening entry of its plan, so the first generating stage is one
      // further on.
      EXPECT_EQ(stageTable[picker.stageIndex + 1], STAGE_EVASIONS);
      expectEachLegalMoveOnce(b, picker, std::string(fen) + " quiescence in check");
      continue;
    }
    std::set<uint64_t> captures, quietChecks, checks;
    for (Move move : bruteForcePseudoLegalMoves(b.position())) {
      Position& position = b.position();
      // The target square alone would miss en passant, hence the second test.
      const bool capture = position.board[getMoveTo(move)] != 0 || isPawnCapture(position, move);
      const int promotion = getMovePromotion(move);
      // Queen promotions count even onto an empty square. Under-promotions are left out even when
      // they capture.
      if ((capture || promotion == QUEEN) && promotion != ROOK && promotion != BISHOP && promotion != KNIGHT &&
          passesFilter(position, move))
        captures.insert(withoutMoveValue(move));
      // The cheap tests come first, since givesCheck sets up a whole board for each move.
      if (promotion != 0 || isPawnCapture(position, move) || !givesCheck(fen, move)) continue;
      // This set has no exchange test and includes captures by pieces. A checking capture that
      // also passes the filter is thus in both captures and checks, and the check plan is expected
      // to give it in both stages.
      checks.insert(withoutMoveValue(move));
      if (position.board[getMoveTo(move)] == 0 && getStaticExchangeValue(position, move) >= 0)
        quietChecks.insert(withoutMoveValue(move));
    }

    MovePicker picker;
    // The argument -2 selects captures alone, while 0 below adds quiet checks. Only the plans that
    // go on to checks use the caching capture stage, because the check generator works from the
    // attack sets it leaves behind.
    initQuiescenceMovePicker(picker, b.position(), b.killers(), b.history.get(), -2, 0);
    std::vector<Stage> stages = drainByStage(picker);
    // The bound is an upper one because a stage with no moves does not appear at all.
    EXPECT_LE(stages.size(), 1u) << fen;
    EXPECT_EQ(lowBits(movesOfStage(stages, STAGE_CAPTURES)), captures) << fen;
    EXPECT_TRUE(descendingKeys(movesOfStage(stages, STAGE_CAPTURES))) << fen;

    initQuiescenceMovePicker(picker, b.position(), b.killers(), b.history.get(), 0, 0);
    stages = drainByStage(picker);
    EXPECT_LE(stages.size(), 2u) << fen;
    EXPECT_EQ(lowBits(movesOfStage(stages, STAGE_CAPTURES_CACHING)), captures) << fen;
    EXPECT_EQ(lowBits(movesOfStage(stages, STAGE_QUIET_CHECKS)), quietChecks) << fen;
    EXPECT_TRUE(descendingKeys(movesOfStage(stages, STAGE_QUIET_CHECKS))) << fen;

    // This plan takes neither killers nor a hash move. Unlike the quiet checks above, its checks
    // may lose material.
    initCheckMovePicker(picker, b.position(), b.history.get());
    stages = drainByStage(picker);
    EXPECT_LE(stages.size(), 2u) << fen;
    EXPECT_EQ(lowBits(movesOfStage(stages, STAGE_CAPTURES_CACHING)), captures) << fen;
    EXPECT_EQ(lowBits(movesOfStage(stages, STAGE_CHECKS)), checks) << fen;
  }
}

TEST(MovePicker, HashMoveComesFirstAndNeverAgain) {
  // A capture, a castling move and a quiet move as hash move, then as a killer too.
  const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  for (const char* hash : {"e5f7", "e1g1", "a2a3", "d5e6"}) {
    Board b(fen);
    Move hashMove = moveFromText(hash);
    // The hash move sits in a killer slot as well, so the killer stage has a second chance to
    // repeat it.
    b.killers()[0] = killerOf(b, hashMove);
    MovePicker picker;
    initMovePicker(picker, b.position(), b.killers(), b.history.get(), hashMove, 0);
    std::vector<Move> moves = drain(picker);
    ASSERT_FALSE(moves.empty());
    EXPECT_EQ(withoutMoveValue(moves[0]), withoutMoveValue(hashMove)) << hash;
    EXPECT_EQ(std::count_if(moves.begin(), moves.end(), [&](Move m) { return isSameMove(m, hashMove); }), 1) << hash;
  }
}

TEST(MovePicker, KillerStage) {
  const char* fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
  struct Case {
    const char* slots[4];  // nullptr: an empty slot; "!": a slot with the wrong piece code
    const char* hash;
    std::vector<std::pair<std::string, int>> killers;  // handed out by the killer stage
  };
  // The key of a killer is 4 minus its slot, so slot 0 gives 4 and slot 3 gives 1. In these cases
  // slots 2 and 3 are used only where slots 0 and 1 gave nothing: in the first case all four are
  // playable, yet only two come out.
  const Case cases[] = {
      {{"a2a3", "b2b3", "g2g3", "g2g4"}, nullptr, {{"a2a3", 4}, {"b2b3", 3}}},
      {{"a2a3", "e5f7", "g2g3", "g2g4"}, nullptr, {{"a2a3", 4}}},          // slot 1 captures: unusable
      {{nullptr, "a1a8", "g2g3", "g2g4"}, nullptr, {{"g2g3", 2}, {"g2g4", 1}}},  // a1a8 not pseudo-legal
      {{"!", "e2e3", "g2g3", "c3b1"}, nullptr, {{"g2g3", 2}, {"c3b1", 1}}},  // e2e3: e2 holds a bishop
      {{"a2a3", "e1g1", nullptr, nullptr}, "a2a3", {{"e1g1", 3}}},         // slot 0 equals the hash move
      {{nullptr, nullptr, nullptr, nullptr}, nullptr, {}},
  };
  for (const Case& c : cases) {
    Board b(fen);
    for (int i = 0; i < 4; ++i) {
      // The null test has to come first, since a std::string must not be built from a null
      // pointer.
      if (!c.slots[i])
        b.killers()[i] = NO_MOVE;
      else if (std::string(c.slots[i]) == "!")
        b.killers()[i] = packKillerMove(moveFromText("a2a4"), WHITE_KNIGHT);
      else
        b.killers()[i] = killerOf(b, moveFromText(c.slots[i]));
    }
    Move hash = c.hash ? moveFromText(c.hash) : NO_MOVE;
    MovePicker picker;
    initMovePicker(picker, b.position(), b.killers(), b.history.get(), hash, 0);
    std::vector<std::pair<std::string, int>> got;
    for (const Stage& stage : drainByStage(picker))
      if (stage.code == STAGE_KILLERS)
        for (Move move : stage.moves) got.emplace_back(moveText(move), getMoveKey(move));
    EXPECT_EQ(got, c.killers) << (&c - cases);
  }
}

TEST(MovePicker, CaptureFilterAndDeferredList) {
  // Pawn takes queen in the capture stage. Queen takes a pawn-defended pawn: deferred
  // behind every quiet move and the under-promotions, as is the queen promotion onto a
  // square the rook guards; a quiescence picker never hands either out.
  const char* fen = "1r4k1/P7/2p5/1p1q4/2P5/1Q6/8/4K3 w - - 0 1";
  Board b(fen);
  MovePicker picker;
  initMovePicker(picker, b.position(), b.killers(), b.history.get(), NO_MOVE, 0);
  std::vector<Stage> stages = drainByStage(picker);
  ASSERT_FALSE(stages.empty());
  EXPECT_EQ(stages.front().code, STAGE_CAPTURES_CACHING);
  // Keys decide the order: the promotion taking the rook has 4024, pawn takes queen 6 x 5 - 1 =
  // 29.
  EXPECT_EQ(moveText(stages.front().moves.front()), "a7b8q");
  EXPECT_EQ(moveText(stages.front().moves[1]), "c4d5");
  EXPECT_EQ(stages.back().code, STAGE_DEFERRED);
  std::vector<std::string> deferred;
  for (Move move : stages.back().moves) deferred.push_back(moveText(move));
  // The deferred list is not sorted by key. The generator puts the under-promotions in first, and
  // the captures that fail the filter are added as they are met: a7a8q with key 4000 before b3b5
  // with 6 x 1 - 5 = 1.
  EXPECT_EQ(deferred,
            (std::vector<std::string>{"a7b8r", "a7b8b", "a7b8n", "a7a8r", "a7a8b", "a7a8n", "a7a8q", "b3b5"}));

  initQuiescenceMovePicker(picker, b.position(), b.killers(), b.history.get(), 0, 0);
  for (Move move : drain(picker)) {
    EXPECT_NE(moveText(move), "b3b5");
    EXPECT_NE(moveText(move), "a7a8q");
  }
}

TEST(MovePicker, QuietChecksThatLoseAreDropped) {
  // Qd7+ stands where the rook and king take it; Qe2+ and Qa4+ are safe; Qxd8+ loses
  // the queen, so the capture filter keeps it back too.
  Board b("3rk3/8/8/8/8/8/8/3QK3 w - - 0 1");
  MovePicker picker;
  initQuiescenceMovePicker(picker, b.position(), b.killers(), b.history.get(), 0, 0);
  std::vector<std::string> moves;
  for (Move move : drain(picker)) moves.push_back(moveText(move));
  EXPECT_TRUE(std::find(moves.begin(), moves.end(), "d1e2") != moves.end());
  EXPECT_TRUE(std::find(moves.begin(), moves.end(), "d1a4") != moves.end());
  EXPECT_TRUE(std::find(moves.begin(), moves.end(), "d1d7") == moves.end());
  EXPECT_TRUE(std::find(moves.begin(), moves.end(), "d1d8") == moves.end());
}

TEST(MovePicker, FinishedPickerStaysFinished) {
  Board b("7k/8/8/8/8/8/8/K7 w - - 0 1");
  MovePicker picker;
  initMovePicker(picker, b.position(), b.killers(), b.history.get(), NO_MOVE, 0);
  EXPECT_EQ(drain(picker).size(), 3u);
  // The index has to stay on the end entry. One step further would run into the opening entry of
  // the next plan in the table.
  EXPECT_EQ(getNextMove(picker), NO_MOVE);
  EXPECT_EQ(stageTable[picker.stageIndex], STAGE_END);
}

TEST(LegalMoveList, StartPositionOrderAndKeys) {
  Board b("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  // The killer in slot 0 must have no effect: the list generator empties slots 0 and 1, and e2e4
  // keeps its place and its plain key of -24000.
  b.killers()[0] = killerOf(b, moveFromText("e2e4"));
  MovePicker list;
  generateLegalMoveList(*b.context, list);
  EXPECT_EQ(texts(list.moveList, list.listCount),
            (std::vector<std::string>{"g1h3", "g1f3", "b1c3", "b1a3", "h2h4", "h2h3", "g2g4", "g2g3", "f2f4", "f2f3",
                                      "e2e4", "e2e3", "d2d4", "d2d3", "c2c4", "c2c3", "b2b4", "b2b3", "a2a4", "a2a3"}));
  for (int i = 0; i < list.listCount; ++i) EXPECT_EQ(getMoveKey(list.moveList[i]), -24000);
  EXPECT_EQ(b.killers()[0], NO_MOVE);
  EXPECT_EQ(b.killers()[1], NO_MOVE);
}

TEST(LegalMoveList, KeysOfEveryStageSorted) {
  // Queen promotion with capture, captures, the killer of slot 2 (key 2), quiet moves,
  // under-promotions; the pinned knight's moves are left out.
  Board b("1r2k3/P7/8/8/8/8/8/R3KN1r w - - 0 1");
  // Slot 2 is used because slots 0 and 1 are cleared by the call. Without the killer key this rook
  // move would have -24000, as the history table is empty.
  b.killers()[2] = killerOf(b, moveFromText("a1a5"));
  MovePicker list;
  generateLegalMoveList(*b.context, list);
  std::vector<std::pair<std::string, int>> got;
  for (int i = 0; i < list.listCount; ++i) got.emplace_back(moveText(list.moveList[i]), getMoveKey(list.moveList[i]));
  ASSERT_GE(got.size(), 6u);
  EXPECT_EQ(got[0], (std::pair<std::string, int>{"a7b8q", 4024}));
  EXPECT_EQ(got[1], (std::pair<std::string, int>{"a7a8q", 4000}));
  EXPECT_EQ(got[2], (std::pair<std::string, int>{"a1a5", 2}));
  EXPECT_EQ(got.back(), (std::pair<std::string, int>{"a7a8n", -27998}));
  for (const auto& [move, key] : got) EXPECT_NE(move.substr(0, 2), "f1") << move;
  for (size_t i = 1; i < got.size(); ++i) EXPECT_GE(got[i - 1].second, got[i].second);
  EXPECT_EQ(lowBits(std::vector<Move>(list.moveList, list.moveList + list.listCount)),
            lowBits(bruteForceLegalMoves(b.position())));
}

// Mate and stalemate look alike in the list, so a caller must test for check to tell them apart.
TEST(LegalMoveList, MateAndStalemateGiveEmptyLists) {
  for (const char* fen : {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
    Board b(fen);
    MovePicker list;
    generateLegalMoveList(*b.context, list);
    EXPECT_EQ(list.listCount, 0) << fen;
  }
}

TEST(MoveList, MembershipAndComparator) {
  MovePicker list;
  // No init function runs on this picker, so its count has to be set by hand before the list is
  // used.
  list.listCount = 0;
  EXPECT_EQ(isMoveInList(list, moveFromText("e2e4")), 0);
  list.moveList[list.listCount++] = withMoveValue(moveFromText("e2e4"), 100);
  // The keys 100 and -5 differ on purpose: membership goes by the move alone.
  EXPECT_EQ(isMoveInList(list, withMoveValue(moveFromText("e2e4"), -5)), 1);
  EXPECT_EQ(isMoveInList(list, moveFromText("e2e3")), 0);
  // Neighbours are compared in pairs, such as 2 with -24000, so the keys must be read as signed. A
  // negative result puts the higher key first, which makes a sort with this comparator descending.
  const int keys[] = {4000, 2, -24000, -28000};
  for (int i = 0; i + 1 < 4; ++i) {
    Move a = packMoveWithValue(E2, E4, 0, keys[i]), b = packMoveWithValue(D2, D4, 0, keys[i + 1]);
    EXPECT_LT(compareMovesByScore(a, b), 0) << keys[i];
    EXPECT_GT(compareMovesByScore(b, a), 0);
  }
  EXPECT_EQ(compareMovesByScore(packMoveWithValue(E2, E4, 0, 7), packMoveWithValue(D2, D4, 0, 7)), 0);
}

// The two sorted insertions agree on every list: the scan from the end is the plain
// rule (after the last entry whose key is at least the new one). Keys from a narrow
// range give many ties; every list length up to a full quiet list is met.
TEST(MoveList, BisectionInsertsWhereTheScanDoes) {
  // A fixed seed gives the same lists on every run. The unsigned multiplication wraps by
  // definition, and the middle bits are taken before the remainder.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) { return ((seed = seed * 1103515245u + 12345u) >> 16 & 0x7FFF) % range; };
  for (int round = 0; round < 3000; ++round) {
    Move bisected[MAX_MOVES], scanned[MAX_MOVES];
    // Lengths run from 0 to 79. Every third round draws its keys from -2 to 1 to force ties, the
    // others from -2000 to 1999.
    const int length = static_cast<int>(next(80)), spread = round % 3 == 0 ? 4 : 4000;
    int count = 0;
    for (int i = 0; i < length; ++i) {
      // The index is spread over the two squares, so 70 becomes from 6 and to 1. Each entry is
      // therefore unique, and two equal keys placed in a different order show up in the comparison
      // below.
      const Move entry = packMoveWithValue(i & 63, i >> 6, 0, static_cast<int>(next(spread)) - spread / 2);
      // Both insertions must see the same old count, so it moves on only with the result of the
      // second.
      insertByBisection(bisected, count, entry);
      count = insertByScan(scanned, count, entry);
    }
    for (int i = 0; i < count; ++i) ASSERT_EQ(bisected[i], scanned[i]) << round << " " << i;
  }
}
