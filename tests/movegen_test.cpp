// The generators one by one: capture keys and order, the attack cache, quiet moves and
// history keys, checking moves, evasions.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "board/bitboard.h"
#include "board/generation.h"
#include "board/move.h"
#include "board/movegen.h"
#include "movegen_fixtures.h"

using namespace varnholt;
using namespace varnholt::board;
using namespace movegen_test;

namespace {

// A picker on the board's position ready for a generator to run in.
MovePicker pickerFor(Board& b, Move hashMove = NO_MOVE) {
  MovePicker picker;
  initMovePicker(picker, b.position(), b.killers(), b.history.get(), hashMove, 0);
  picker.listCount = 0;
  for (uint8_t& taken : picker.killerTaken) taken = 0;
  return picker;
}

int keyOf(const Move* list, int count, Move move) {
  for (int i = 0; i < count; ++i)
    if (isSameMove(list[i], move)) return getMoveKey(list[i]);
  ADD_FAILURE() << moveText(move) << " not generated";
  return 0;
}

bool contains(const Move* list, int count, const char* move) {
  for (int i = 0; i < count; ++i)
    if (isSameMove(list[i], moveFromText(move))) return true;
  return false;
}

std::vector<int> keysOf(const Move* list, int count) {
  std::vector<int> keys;
  for (int i = 0; i < count; ++i) keys.push_back(getMoveKey(list[i]));
  return keys;
}

// The checking moves after the capture stage, sorted by text.
std::vector<std::string> sortedChecks(const char* fen, int flag) {
  Board b(fen);
  MovePicker picker = pickerFor(b);
  generateCapturesAndAttacks(picker);
  generateChecks(picker, flag);
  std::vector<std::string> moves = texts(picker.moveList, picker.listCount);
  std::sort(moves.begin(), moves.end());
  return moves;
}

bool isDescending(const Move* list, int count) {
  for (int i = 1; i < count; ++i)
    if (getMoveKey(list[i - 1]) < getMoveKey(list[i])) return false;
  return true;
}

}  // namespace

TEST(Captures, KeysByVictimAndAttacker) {
  struct Case {
    const char* fen;
    const char* move;
    int key;
    bool deferred;
  };
  const Case cases[] = {
      {"4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", 29, false},      // pawn takes queen
      {"4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", 1, false},        // queen takes pawn
      {"4k3/8/8/8/8/8/4q3/4K3 w - - 0 1", "e1e2", 24, false},        // king takes queen
      {"4k3/8/8/3b4/8/4N3/8/4K3 w - - 0 1", "e3d5", 16, false},      // knight takes bishop
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 4000, false},       // queen promotion
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", 4024, false},     // queen promotion taking a rook
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8n", -27974, true},    // knight promotion taking a rook
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", nullptr, 0, false},           // nothing to take
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", -1, false},      // en passant
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "e4d3", -1, false},      // en passant by Black
      {"4k3/8/8/8/8/8/p7/1R2K3 b - - 0 1", "a2b1q", 4024, false},     // Black promotes taking a rook
  };
  for (const Case& c : cases) {
    Board b(c.fen);
    MovePicker picker = pickerFor(b);
    generateCapturesAndAttacks(picker);
    if (!c.move) {
      EXPECT_EQ(picker.listCount + picker.deferredCount, 0) << c.fen;
      continue;
    }
    if (c.deferred)
      EXPECT_EQ(keyOf(picker.deferredList, picker.deferredCount, moveFromText(c.move)), c.key) << c.fen;
    else
      EXPECT_EQ(keyOf(picker.moveList, picker.listCount, moveFromText(c.move)), c.key) << c.fen;
  }
}

TEST(Captures, PromotionOrderAndDeferredUnderPromotions) {
  Board c("3r1n2/4P3/8/8/8/8/8/k3K3 w - - 0 1");
  MovePicker picker = pickerFor(c);
  generateCapturesAndAttacks(picker);
  EXPECT_EQ(texts(picker.moveList, picker.listCount), (std::vector<std::string>{"e7d8q", "e7f8q", "e7e8q"}));
  EXPECT_EQ(keysOf(picker.moveList, picker.listCount), (std::vector<int>{4024, 4012, 4000}));
  EXPECT_EQ(texts(picker.deferredList, picker.deferredCount),
            (std::vector<std::string>{"e7f8r", "e7f8b", "e7f8n", "e7e8r", "e7e8b", "e7e8n", "e7d8r", "e7d8b", "e7d8n"}));
  EXPECT_EQ(keysOf(picker.deferredList, picker.deferredCount),
            (std::vector<int>{-27984, -27985, -27986, -27996, -27997, -27998, -27972, -27973, -27974}));
}

TEST(Captures, EqualKeysKeepGenerationOrderAndEnPassantComesLast) {
  // Knights on e3 and c3 both take the bishop (key 16): the higher square first. The
  // en-passant capture (key -1) comes after the knight's capture of a pawn (key 4).
  Board b("4k3/8/8/3bPp2/8/2N1N3/8/4K3 w - f6 0 1");
  MovePicker picker = pickerFor(b);
  generateCapturesAndAttacks(picker);
  EXPECT_EQ(texts(picker.moveList, picker.listCount), (std::vector<std::string>{"e3d5", "c3d5", "e3f5", "e5f6"}));
  EXPECT_EQ(keysOf(picker.moveList, picker.listCount), (std::vector<int>{16, 16, 4, -1}));
}

TEST(Captures, StartPositionFillsOnlyTheAttackCache) {
  Board b("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  MovePicker picker = pickerFor(b);
  generateCapturesAndAttacks(picker);
  EXPECT_EQ(picker.listCount, 0);
  EXPECT_EQ(picker.deferredCount, 0);
  ASSERT_EQ(picker.attackCacheCount, 8);
  const Square order[8] = {H1, G1, F1, D1, C1, B1, A1, E1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(picker.attackCache[i].square, order[i]);
  // The cached sets include the own men; the king's has no castling target here.
  EXPECT_EQ(picker.attackCache[1].targets, setMask[E2] | setMask[F3] | setMask[H3]);
  EXPECT_EQ(picker.attackCache[7].targets, getKingAttacks(E1));
}

TEST(Captures, UncachedVariantGivesTheSameMoves) {
  for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 b kq - 0 1",
                          "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8"}) {
    Board b(fen);
    MovePicker caching = pickerFor(b), plain = pickerFor(b);
    generateCapturesAndAttacks(caching);
    generateCaptures(plain);
    EXPECT_EQ(texts(caching.moveList, caching.listCount), texts(plain.moveList, plain.listCount)) << fen;
    EXPECT_EQ(texts(caching.deferredList, caching.deferredCount), texts(plain.deferredList, plain.deferredCount));
    EXPECT_EQ(plain.attackCacheCount, 0);
  }
}

// The capture stage against the plain way to build it, at every node of two plies below
// the perft positions: each man's captures in square order (queen promotions, the other
// pawns, the other men, the king; targets from the highest square), sorted stably by
// descending key; the cache holds the men's target sets in square order, then the king's.
namespace {

std::vector<Move> capturesInSquareOrder(const Position& position) {
  const Color side = position.activeColor;
  const int pawn = PAWN | side, forward = side == WHITE ? 8 : -8;
  const Bitboard enemies = position.piecesOfColor[otherColor(side)];
  const Bitboard pawnTargets =
      enemies | (position.enPassantSquare != NO_SQUARE ? setMask[position.enPassantSquare] : 0);
  std::vector<Move> moves;
  auto add = [&](Square from, Bitboard targets, int promotion) {
    for (Square to = 63; to >= 0; --to) {
      if (!(targets & setMask[to])) continue;
      const int key = promotion ? getCaptureOrderValue(position.board, to, QUEEN)
                                : 6 * captureRank[position.board[to]] - captureRank[position.board[from]];
      moves.push_back(packMoveWithValue(from, to, promotion, key));
    }
  };
  auto eachMan = [&](auto&& take) {
    for (Square from = 63; from >= 0; --from)
      if (position.board[from] != NO_PIECE && colorOf(position.board[from]) == side) take(from, position.board[from]);
  };
  eachMan([&](Square from, PieceCode man) {
    if (man == pawn && (setMask[from] & seventhRankMask[side]))
      add(from, (pawnTargets & pieceAttacks[pawn][from]) | (setMask[from + forward] & ~position.allPieces), QUEEN);
  });
  eachMan([&](Square from, PieceCode man) {
    if (man == pawn && !(setMask[from] & seventhRankMask[side])) add(from, pawnTargets & pieceAttacks[pawn][from], 0);
  });
  eachMan([&](Square from, PieceCode man) {
    if (man != pawn && kindOf(man) != KING) add(from, getPieceAttacks(man, from, position.allPieces) & enemies, 0);
  });
  add(position.kingSquare[side], getKingAttacks(position.kingSquare[side]) & enemies, 0);
  std::stable_sort(moves.begin(), moves.end(), [](Move a, Move b) { return getMoveKey(a) > getMoveKey(b); });
  return moves;
}

void expectCapturesInSquareOrder(SearchContext& context) {
  Position& position = context.position;
  const std::string fen = varnholt::testing::fenOf(position);
  MovePicker caching, plain;
  for (MovePicker* picker : {&caching, &plain}) {
    initMovePicker(*picker, position, context.plyRecords[context.ply].killers, context.historyTable, NO_MOVE, 0);
    for (uint8_t& taken : picker->killerTaken) taken = 0;
  }
  generateCapturesAndAttacks(caching);
  generateCaptures(plain);
  const std::vector<Move> expected = capturesInSquareOrder(position);
  EXPECT_EQ(std::vector<Move>(caching.moveList, caching.moveList + caching.listCount), expected) << fen;
  EXPECT_EQ(std::vector<Move>(plain.moveList, plain.moveList + plain.listCount), expected) << fen;

  std::vector<std::pair<Square, Bitboard>> cache, expectedCache;
  for (int i = 0; i + 1 < caching.attackCacheCount; ++i)
    cache.emplace_back(caching.attackCache[i].square, caching.attackCache[i].targets);
  for (Square from = 63; from >= 0; --from) {
    const PieceCode man = position.board[from];
    if (man != NO_PIECE && colorOf(man) == position.activeColor && kindOf(man) != PAWN && kindOf(man) != KING)
      expectedCache.emplace_back(from, getPieceAttacks(man, from, position.allPieces));
  }
  EXPECT_EQ(cache, expectedCache) << fen;
  ASSERT_GT(caching.attackCacheCount, 0) << fen;
  EXPECT_EQ(caching.attackCache[caching.attackCacheCount - 1].square, position.kingSquare[position.activeColor]) << fen;
}

}  // namespace

TEST(Captures, AgreeWithTheSquareOrderWalkOverThePerftTrees) {
  EXPECT_GT(varnholt::testing::visitPerftTrees(2, expectCapturesInSquareOrder), 10000);
}

TEST(Captures, HashMoveIsLeftOut) {
  // A capture, a queen promotion and an under-promotion as hash move are not generated;
  // castling and a quiet piece move are missing from the cached sets.
  const char* fen = "r3k2r/1P6/8/8/8/2n5/8/R3K2R w KQkq - 0 1";
  for (const char* hash : {"b7a8q", "b7b8q", "b7a8n", "b7b8r", "a1a8", "e1g1", "e1c1", "h1h5"}) {
    Board b(fen);
    Move hashMove = moveFromText(hash);
    ASSERT_TRUE(isPseudoLegalMove(b.position(), hashMove)) << hash;
    MovePicker picker = pickerFor(b, hashMove);
    generateCapturesAndAttacks(picker);
    EXPECT_FALSE(contains(picker.moveList, picker.listCount, hash)) << hash;
    EXPECT_FALSE(contains(picker.deferredList, picker.deferredCount, hash)) << hash;
    for (int i = 0; i < picker.attackCacheCount; ++i)
      if (picker.attackCache[i].square == getMoveFrom(hashMove)) {
        EXPECT_FALSE(picker.attackCache[i].targets & setMask[getMoveTo(hashMove)]) << hash;
      }
  }
}

TEST(Captures, RemoveMoveFromListDropsOnlyTheFirstMatch) {
  Board b("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
  MovePicker picker = pickerFor(b);
  for (const char* move : {"a2a3", "b2b3", "a2a3", "c2c3"}) picker.moveList[picker.listCount++] = withMoveValue(moveFromText(move), 7);
  removeMoveFromList(picker, moveFromText("a2a3"));
  EXPECT_EQ(texts(picker.moveList, picker.listCount), (std::vector<std::string>{"b2b3", "a2a3", "c2c3"}));
  removeMoveFromList(picker, moveFromText("h2h3"));
  EXPECT_EQ(picker.listCount, 3);
  EXPECT_EQ(getCaptureOrderValue(b.position().board, E8, QUEEN), 4036);
}

TEST(QuietMoves, ChunkOrderWalkAgreesWithWalkingEachGroup) {
  std::mt19937_64 random(20270102);
  for (int round = 0; round < 100000; ++round) {
    // Sparse and dense sets alike.
    Bitboard set = random();
    for (int thin = round % 4; thin > 0; --thin) set &= random();
    std::vector<Square> expected, visited;
    for (int group = 0; group < 4; ++group)
      for (Square square = 16 * group + 15; square >= 16 * group; --square)
        if (set & setMask[square]) expected.push_back(square);
    forEachInChunkOrder(set, [&](Square square) { visited.push_back(square); });
    ASSERT_EQ(visited, expected) << std::hex << set;
  }
}

TEST(QuietMoves, StartPositionOrder) {
  Board b("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  MovePicker picker = pickerFor(b);
  generateCapturesAndAttacks(picker);
  generateQuietMoves(picker);
  EXPECT_EQ(texts(picker.moveList, picker.listCount),
            (std::vector<std::string>{"g1h3", "g1f3", "b1c3", "b1a3", "h2h4", "h2h3", "g2g4", "g2g3", "f2f4", "f2f3",
                                      "e2e4", "e2e3", "d2d4", "d2d3", "c2c4", "c2c3", "b2b4", "b2b3", "a2a4", "a2a3"}));
  for (int i = 0; i < picker.listCount; ++i) EXPECT_EQ(getMoveKey(picker.moveList[i]), -24000);
}

TEST(QuietMoves, HistoryKeysOrderTheList) {
  Board b("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  b.history[getHistoryIndex(moveFromText("e2e4"), b.position())] = 900;
  b.history[getHistoryIndex(moveFromText("g1f3"), b.position())] = 300;
  b.history[getHistoryIndex(moveFromText("d2d4"), b.position())] = 900;
  MovePicker picker = pickerFor(b);
  generateCapturesAndAttacks(picker);
  generateQuietMoves(picker);
  ASSERT_EQ(picker.listCount, 20);
  EXPECT_EQ(moveText(picker.moveList[0]), "e2e4");  // equal keys: generation order
  EXPECT_EQ(moveText(picker.moveList[1]), "d2d4");
  EXPECT_EQ(moveText(picker.moveList[2]), "g1f3");
  EXPECT_EQ(getMoveKey(picker.moveList[0]), 900 - 24000);
  EXPECT_EQ(getMoveKey(picker.moveList[2]), 300 - 24000);
  EXPECT_EQ(getHistoryOrderValue(b.position(), picker, moveFromText("g1f3")), 300 - 24000);
  EXPECT_TRUE(isDescending(picker.moveList, picker.listCount));
}

TEST(QuietMoves, HistoryIndexByPieceAndCounts) {
  struct Case {
    const char* fen;
    const char* move;
    int index;
  };
  const Case cases[] = {
      // f3 + White knight block + 7 White and 7 Black pieces.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", 21 + 16384 + 64 * 7 + 512 * 7},
      // Nine White pieces use the same block as seven.
      {"rnbqkbnr/pppppppp/8/8/8/QQ6/2PPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", 21 + 16384 + 64 * 7 + 512 * 7},
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1e2", 12},
      {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", "e8d8", 59 + 24576},
      {"4k3/pp6/8/8/8/8/8/R3K3 b - - 0 1", "a7a6", 40 + 45056 + 64},
      {"r3k3/8/8/8/8/8/8/Q3K2B w - - 0 1", "a1a5", 32 + 4096 + 128 + 512},
  };
  for (const Case& c : cases) {
    Board b(c.fen);
    EXPECT_EQ(getHistoryIndex(moveFromText(c.move), b.position()), c.index) << c.fen;
  }
}

TEST(QuietMoves, PawnEntriesAndTakenKillers) {
  // The pawn on c3 is blocked and the one on b7 promotes: neither gets an entry. The
  // taken killer h1h4 is not generated again; the untaken killer a1a2 is.
  Board b("4k3/1P6/8/8/8/2p5/2P5/R3K2R w - - 0 1");
  MovePicker picker = pickerFor(b);
  generateCapturesAndAttacks(picker);
  const int piecesAndKing = picker.attackCacheCount;
  picker.killerSlots = b.killers();
  b.killers()[0] = packKillerMove(moveFromText("h1h4"), WHITE_ROOK);
  b.killers()[1] = packKillerMove(moveFromText("a1a2"), WHITE_ROOK);
  picker.killerTaken[0] = 1;
  generateQuietMoves(picker);
  EXPECT_EQ(picker.attackCacheCount, piecesAndKing);
  EXPECT_FALSE(contains(picker.moveList, picker.listCount, "h1h4"));
  EXPECT_TRUE(contains(picker.moveList, picker.listCount, "a1a2"));
  EXPECT_FALSE(contains(picker.moveList, picker.listCount, "c2c3"));
  EXPECT_FALSE(contains(picker.moveList, picker.listCount, "b7b8q"));
}

TEST(CheckingMoves, DiscoveredChecks) {
  struct Case {
    const char* fen;
    std::vector<std::string> checks;
  };
  const Case cases[] = {
      // Every move of the knight between the rook and the king checks.
      {"4k3/8/8/8/4N3/8/8/4RK2 w - - 0 1", {"e4c3", "e4c5", "e4d2", "e4d6", "e4f2", "e4f6", "e4g3", "e4g5"}},
      // A pawn in that place stays on the line: no check.
      {"4k3/8/8/8/4P3/8/8/4RK2 w - - 0 1", {}},
      // A bishop uncovered on a diagonal by a pawn push.
      {"7k/8/8/8/3P4/2B5/8/4K3 w - - 0 1", {"d4d5"}},
  };
  for (const Case& c : cases) EXPECT_EQ(sortedChecks(c.fen, 0), c.checks) << c.fen;
}

TEST(CheckingMoves, CastlingDirectChecksAndCaptures) {
  Board b("5k2/8/8/8/8/8/8/4K2R w K - 0 1");
  MovePicker picker = pickerFor(b);
  generateCapturesAndAttacks(picker);
  generateChecks(picker, 0);
  std::vector<std::string> moves = texts(picker.moveList, picker.listCount);
  std::sort(moves.begin(), moves.end());
  EXPECT_EQ(moves, (std::vector<std::string>{"e1g1", "h1f1", "h1h8"}));
  // The targets turned into moves have left the cache.
  for (int i = 0; i < picker.attackCacheCount; ++i)
    if (picker.attackCache[i].square == H1) {
      EXPECT_FALSE(picker.attackCache[i].targets & (setMask[F1] | setMask[H8]));
    }

  // Flag 1 also takes men with check; flag 0 does not.
  for (int flag : {0, 1}) {
    const std::vector<std::string> checks = sortedChecks("4k3/8/8/8/8/8/4p3/4R1K1 w - - 0 1", flag);
    EXPECT_EQ(std::count(checks.begin(), checks.end(), "e1e2"), flag) << flag;
  }
}

TEST(CheckingMoves, HistoryKeysAndSortedInsertion) {
  Board b("4k3/8/8/8/8/8/8/R3K2R w - - 0 1");
  b.history[getHistoryIndex(moveFromText("a1a8"), b.position())] = 100;
  MovePicker picker = pickerFor(b);
  generateCapturesAndAttacks(picker);
  generateChecks(picker, 0);
  EXPECT_EQ(texts(picker.moveList, picker.listCount), (std::vector<std::string>{"a1a8", "h1h8"}));
  EXPECT_EQ(getMoveKey(picker.moveList[0]), 100 - 24000);
  EXPECT_TRUE(isDescending(picker.moveList, picker.listCount));
  for (int i = 0; i < picker.listCount; ++i) {
    Board copy("4k3/8/8/8/8/8/8/R3K2R w - - 0 1");
    makeMove(*copy.context, picker.moveList[i]);
    EXPECT_EQ(isSideToMoveNotInCheck(copy.position()), 0) << moveText(picker.moveList[i]);
  }
}

// The check generator against making every legal move, at every node of two plies below
// the perft positions: with either flag, the legal moves it hands out are exactly the
// legal checking moves that are neither promotions nor pawn captures, onto empty squares
// only with flag 0; whatever else it hands out is pseudo-legal and comes once.
namespace {

void expectChecksAgreeWithMaking(SearchContext& context, int& nodesSeen) {
  MoveList legal;
  generateLegalMoveList(context, legal);
  Position& position = context.position;
  if (!isSideToMoveInCheck(position)) {
    std::set<uint64_t> expected[2];
    for (int i = 0; i < legal.listCount; ++i) {
      const Move move = legal.moveList[i];
      const Square from = getMoveFrom(move), to = getMoveTo(move);
      if (getMovePromotion(move) != 0 || (kindOf(position.board[from]) == PAWN && fileOf(from) != fileOf(to)))
        continue;
      makeMove(context, move);
      const bool check = isSideToMoveInCheck(context.position) != 0;
      unmakeMove(context);
      if (!check) continue;
      expected[1].insert(withoutMoveValue(move));
      if (position.board[to] == 0) expected[0].insert(withoutMoveValue(move));
    }
    for (int flag : {0, 1}) {
      MovePicker picker;
      initMovePicker(picker, position, context.plyRecords[context.ply].killers, context.historyTable, NO_MOVE, 0);
      picker.listCount = 0;
      generateCapturesAndAttacks(picker);
      generateChecks(picker, flag);
      std::set<uint64_t> handedOut, legalOut;
      for (int i = 0; i < picker.listCount; ++i) {
        const Move move = picker.moveList[i];
        const std::string label = varnholt::testing::fenOf(position) + " " + moveText(move);
        EXPECT_TRUE(handedOut.insert(withoutMoveValue(move)).second) << label << " twice";
        EXPECT_TRUE(isPseudoLegalMove(position, move)) << label;
        if (isLegalMove(position, move)) legalOut.insert(withoutMoveValue(move));
      }
      EXPECT_EQ(legalOut, expected[flag]) << varnholt::testing::fenOf(position) << " flag " << flag;
    }
    ++nodesSeen;
  }
}

}  // namespace

TEST(CheckingMoves, AgreeWithMakingEveryMoveOfThePerftTrees) {
  int nodesSeen = 0;  // positions not in check
  varnholt::testing::visitPerftTrees(2, [&](SearchContext& context) { expectChecksAgreeWithMaking(context, nodesSeen); });
  EXPECT_GT(nodesSeen, 10000);
}

TEST(Evasions, KeysAndOrder) {
  struct Case {
    const char* fen;
    std::vector<std::pair<std::string, int>> expected;  // the whole list, in order
  };
  const Case cases[] = {
      // Double check (rook a1, knight f3): only king moves, although Ra8 could take a1.
      {"R7/7k/8/8/8/5n2/8/r3K3 w - - 0 1", {{"e1f2", -24000}, {"e1e2", -24000}}},
      // A queen defended by a pawn, taken by a rook: 6 x 5 - 4, no exchange test.
      {"3R4/7k/8/8/8/4p3/3q4/4K3 w - - 0 1", {{"d8d2", 26}, {"e1f1", -24000}}},
      // A defended rook taken only by the queen: 6 x 4 - 5 - 28000, behind the king
      // moves; the queen's blocks lose it: -28000 - 5.
      {"2k4r/8/8/8/4Q3/8/8/K6r w - - 0 1",
       {{"a1b2", -24000}, {"a1a2", -24000}, {"e4h1", -27981}, {"e4e1", -28005}, {"e4b1", -28005}}},
      // A pawn's double step checks: en passant with key 112 and no blocks; the king
      // takes the pawn with 6 x 1 - 6.
      {"7k/8/8/3pP3/4K3/8/8/8 w - d6 0 1",
       {{"e5d6", 112}, {"e4d5", 0}, {"e4f5", -24000}, {"e4f4", -24000}, {"e4d4", -24000}, {"e4f3", -24000},
        {"e4e3", -24000}, {"e4d3", -24000}}},
      // A knight checks: no blocks.
      {"7k/8/8/8/8/3n4/8/R3K3 w - - 0 1", {{"e1e2", -24000}, {"e1d2", -24000}, {"e1f1", -24000}, {"e1d1", -24000}}},
      // A rook checks along the file: the king may not step back along it (e2); the
      // bishop pinned by a5 still blocks; the knight's block on e3 loses it: -28000 - 2.
      {"4r2k/8/8/b7/2N5/2B5/8/4K3 w - - 0 1",
       {{"e1f2", -24000}, {"e1d2", -24000}, {"e1f1", -24000}, {"e1d1", -24000}, {"c4e5", -24000},
        {"c3e5", -24000}, {"c4e3", -28002}}},
      // Promotions: taking the checker (4024 and the under-promotion keys) and blocking.
      {"r6K/1PP5/8/8/8/8/8/k7 w - - 0 1",
       {{"b7a8q", 4024}, {"c7c8q", 4000}, {"b7b8q", 4000}, {"h8h7", -24000}, {"h8g7", -24000},
        {"b7a8r", -27972}, {"b7a8b", -27973}, {"b7a8n", -27974}, {"c7c8r", -27996}, {"b7b8r", -27996},
        {"c7c8b", -27997}, {"b7b8b", -27997}, {"c7c8n", -27998}, {"b7b8n", -27998}}},
      // A losing queen-promotion block is lowered by 32000.
      {"r5K1/2P5/8/8/8/8/8/k7 w - - 0 1",
       {{"g8h7", -24000}, {"g8g7", -24000}, {"g8f7", -24000}, {"c7c8r", -27996}, {"c7c8b", -27997},
        {"c7c8n", -27998}, {"c7c8q", -28000}}},
  };
  for (const Case& c : cases) {
    Board b(c.fen);
    MovePicker picker = pickerFor(b);
    generateEvasions(picker);
    std::vector<std::pair<std::string, int>> got;
    for (int i = 0; i < picker.listCount; ++i) got.emplace_back(moveText(picker.moveList[i]), getMoveKey(picker.moveList[i]));
    EXPECT_EQ(got, c.expected) << c.fen;
  }
}

TEST(Evasions, HashMoveGoesFirstUnlessAlone) {
  Board b("4r2k/8/8/b7/2N5/2B5/8/4K3 w - - 0 1");
  MovePicker picker = pickerFor(b, moveFromText("c4e3"));
  generateEvasions(picker);
  ASSERT_GT(picker.listCount, 1);
  EXPECT_EQ(moveText(picker.moveList[0]), "c4e3");
  EXPECT_EQ(getMoveKey(picker.moveList[0]), 32000);

  // The only evasion keeps its own key.
  Board alone("7k/b7/8/8/8/7r/6P1/7K w - - 0 1");
  MovePicker single = pickerFor(alone, moveFromText("g2h3"));
  generateEvasions(single);
  ASSERT_EQ(single.listCount, 1);
  EXPECT_EQ(moveText(single.moveList[0]), "g2h3");
  EXPECT_EQ(getMoveKey(single.moveList[0]), 6 * 4 - 1);
}

TEST(Evasions, PiecesReachingSquare) {
  Board b("4k3/8/8/8/8/4p3/3PP1P1/1N2K1R1 w - - 0 1");
  const Position& position = b.position();
  EXPECT_EQ(piecesReachingSquare(position, D4, WHITE), setMask[D2]);  // double step over an empty d3
  EXPECT_EQ(piecesReachingSquare(position, E4, WHITE), 0u);           // e3 is occupied
  EXPECT_EQ(piecesReachingSquare(position, D3, WHITE), setMask[D2]);
  EXPECT_EQ(piecesReachingSquare(position, G4, WHITE), setMask[G2]);
  EXPECT_EQ(piecesReachingSquare(position, C3, WHITE), setMask[B1]);
  EXPECT_EQ(piecesReachingSquare(position, F1, WHITE), setMask[E1] | setMask[G1]);
  EXPECT_EQ(piecesReachingSquare(position, E2, BLACK), setMask[E3]);  // the square itself is not looked at
  EXPECT_EQ(piecesReachingSquare(position, D7, BLACK), setMask[E8]);
}
