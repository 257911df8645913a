#include <gtest/gtest.h>

#include <algorithm>

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/position.h"
#include "tests/board_fixtures.h"

using namespace varnholt;
using namespace varnholt::board;
using namespace varnholt::testing;

namespace {

int64_t countLegalWords(const Position& position) {
  int64_t count = 0;
  forEveryMoveWord([&](Move move) { count += isLegalMove(position, move); });
  return count;
}

Bitboard squares(std::initializer_list<int> list) {
  Bitboard set = 0;
  for (int square : list) set |= 1ull << square;
  return set;
}

// The men of color attacking square, found from each man outwards: the opposite
// direction to the engine's look-up from the square.
Bitboard attackersFromEachMan(const Position& position, Square square, Color color, Bitboard occupancy) {
  Bitboard found = 0;
  for (Square from = 0; from < 64; ++from) {
    PieceCode piece = position.board[from];
    if (piece == NO_PIECE || colorOf(piece) != color) continue;
    Bitboard reach = 0;
    switch (kindOf(piece)) {
      case ROOK: reach = getRookAttacks(from, occupancy); break;
      case BISHOP: reach = getBishopAttacks(from, occupancy); break;
      case QUEEN: reach = getQueenAttacks(from, occupancy); break;
      case PAWN: reach = pieceAttacks[piece][from]; break;
      default: reach = pieceAttacks[kindOf(piece)][from]; break;
    }
    if (reach & setMask[square]) found |= setMask[from];
  }
  return found;
}

// A plain exchange on a copy of the board, every attacker found afresh by scanning the
// men over the occupancy left: the cheapest replies (knights before bishops, the
// highest square among equals), and a side that would lose by going on stops.
struct PlainExchange {
  int32_t board[64];
  Bitboard occupancy;

  Square cheapest(Square to, Color color) const {
    for (PieceCode kind : {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING})
      for (Square from = 63; from >= 0; --from) {
        if (from == to || !(occupancy & setMask[from]) || board[from] != (kind | color)) continue;
        Position scan;
        clearPosition(scan);
        scan.board[from] = board[from];
        if (attackersFromEachMan(scan, to, color, occupancy) & setMask[from]) return from;
      }
    return NO_SQUARE;
  }
  // The gain of the capture, the men moved.
  int take(Square from, Square to, int promotion) {
    const Color color = colorOf(board[from]);
    int gain = pieceValue[board[to]];
    board[to] = promotion != 0 ? promotion | color : board[from];
    if (promotion != 0) gain += pieceValue[promotion | color] - pieceValue[PAWN | color];
    board[from] = NO_PIECE;
    occupancy &= clearMask[from];
    return gain;
  }
  int promotionOnto(Square from, Square to) const {
    return kindOf(board[from]) == PAWN && (rankOf(to) == 0 || rankOf(to) == 7) ? QUEEN : 0;
  }
  // What the reply from `from` wins for its side, going on while it pays.
  int reply(Square from, Square to) {
    if (kindOf(board[to]) == KING) return MATE_VALUE;
    const Color color = colorOf(board[from]);
    const int gain = take(from, to, promotionOnto(from, to));
    const Square next = cheapest(to, otherColor(color));
    return next == NO_SQUARE ? gain : std::max(0, gain - reply(next, to));
  }
};

int plainExchangeValue(const Position& position, Move move) {
  PlainExchange exchange;
  for (Square square = 0; square < 64; ++square) exchange.board[square] = position.board[square];
  exchange.occupancy = position.allPieces;
  const Square from = getMoveFrom(move), to = getMoveTo(move);
  const Color color = colorOf(position.board[from]);
  if (kindOf(position.board[to]) == KING) return MATE_VALUE;
  int value = 0;
  if (kindOf(position.board[from]) == PAWN && to == position.enPassantSquare) {
    const Square victim = makeSquare(fileOf(to), rankOf(from));
    value += pieceValue[exchange.board[victim]];
    exchange.board[victim] = NO_PIECE;
    exchange.occupancy &= clearMask[victim];
  }
  value += exchange.take(from, to, getMovePromotion(move));
  const Square next = exchange.cheapest(to, otherColor(color));
  return next == NO_SQUARE ? value : std::max(-MATE_VALUE, value - exchange.reply(next, to));
}

}  // namespace

TEST(Attacks, AttackersOfEverySquareMatchAScanOfTheMen) {
  int positions = 0;
  for (const auto& entry : loadPerftPositions()) {
    const Position position = readPosition(withClocks(entry.fen));
    // The position's own occupancy, and one with every other man lifted off, as the
    // king-step and exchange tests see it.
    const Bitboard occupancies[2] = {position.allPieces, position.allPieces & 0xAAAAAAAAAAAAAAAAull};
    for (Bitboard occupancy : occupancies)
      for (Color color : {WHITE, BLACK})
        for (Square square = 0; square < 64; ++square) {
          Bitboard expected = attackersFromEachMan(position, square, color, occupancy);
          ASSERT_EQ(getAttackers(position, square, color, occupancy), expected) << entry.fen << " " << square;
          ASSERT_EQ(isAttackedBy(position, square, color, occupancy), expected != 0) << entry.fen << " " << square;
        }
    ++positions;
  }
  EXPECT_GT(positions, 100);
}

TEST(Legality, BruteForceCountsMatchPerftOneAndTwoPlies) {
  int checkedTwoPlies = 0;
  for (const auto& entry : loadPerftPositions()) {
    if (entry.nodes[1] < 0 && entry.nodes[2] < 0) continue;
    SCOPED_TRACE(entry.fen);
    const Position root = readPosition(withClocks(entry.fen));
    if (entry.nodes[1] >= 0) {
      EXPECT_EQ(countLegalWords(root), entry.nodes[1]);
    }
    if (entry.nodes[2] < 0) continue;
    auto context = makeContext(root);
    int64_t twoPlies = 0;
    forEveryMoveWord([&](Move move) {
      if (!isLegalMove(root, move)) return;
      makeMove(*context, move);
      twoPlies += countLegalWords(context->position);
      unmakeMove(*context);
    });
    EXPECT_EQ(twoPlies, entry.nodes[2]);
    ++checkedTwoPlies;
  }
  EXPECT_GT(checkedTwoPlies, 100);
}

TEST(Legality, PseudoLegalAndLegalCases) {
  struct Case {
    const char* fen;
    const char* move;
    int pseudoLegal, legal;
  };
  const Case cases[] = {
      // A slider may pass over the en-passant square like any other empty square.
      {"4k3/8/8/8/3P4/8/8/4Kb2 b - d3 0 1", "f1c4", 1, 1},
      {"4k3/8/8/8/3P4/8/8/4Kb2 b - d3 0 1", "f1d3", 1, 1},
      {"4k3/4r3/8/8/8/8/8/4R1K1 b - - 0 1", "e7a7", 1, 0},  // pinned rook
      {"4k3/4r3/8/8/8/8/8/4R1K1 b - - 0 1", "e7e2", 1, 1},
      {"4kr2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 1, 0},  // through an attacked square
      {"4k3/8/8/8/8/8/8/r3K2R w K - 0 1", "e1g1", 1, 0},  // out of check
      {"4k1r1/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 1, 0},  // onto an attacked square
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", 1, 1},
      {"r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", "e1g1", 0, 0},  // no right
      {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", "e1c1", 0, 0},  // b1 occupied
      {"r3k2r/8/8/8/8/8/8/RN2K2R w KQkq - 0 1", "e1g1", 1, 1},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", 1, 1},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e1g1", 0, 0},  // not the side to move
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8", 0, 0},  // promotion missing
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 1, 1},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8n", 1, 1},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "e1e2q", 0, 0},  // promotion on a king move
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e3q", 0, 0},
      {"4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1", "e2e4", 0, 0},  // double step blocked
      {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", "e2e4", 0, 0},
      {"4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1", "e2e3", 1, 1},
      {"4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", "e3e5", 0, 0},  // double step off the second rank
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2d3", 0, 0},  // pawn capture onto nothing
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 1, 1},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5f6", 0, 0},
      {"8/8/8/K2pP2r/8/8/8/4k3 w - d6 0 1", "e5d6", 1, 0},  // both pawns leave the rank
      {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1e1", 0, 0},  // onto an own man
      {"4k3/8/8/8/8/8/8/R1N1K3 w - - 0 1", "a1d1", 0, 0},  // through one
      {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "a8a8", 0, 0},  // a pawn on its last rank
      {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", "a8b8", 0, 0},
      {"4k3/8/8/8/8/8/8/p3K3 b - - 0 1", "a1a2", 0, 0},
  };
  for (const Case& c : cases) {
    Position position = readPosition(c.fen);
    Move move = moveFromText(c.move);
    EXPECT_EQ(isPseudoLegalMove(position, move), c.pseudoLegal) << c.fen << " " << c.move;
    EXPECT_EQ(isLegalMove(position, move), c.legal) << c.fen << " " << c.move;
  }
}

TEST(Legality, QuietMoves) {
  Position position = readPosition("3qk3/1P6/8/3pP3/8/8/8/4K3 w - d6 0 1");
  EXPECT_EQ(isQuietMove(moveFromText("e5d6"), position), 0);   // en passant
  EXPECT_EQ(isQuietMove(moveFromText("e5e6"), position), 1);
  EXPECT_EQ(isQuietMove(moveFromText("b7b8q"), position), 0);  // promotion
  EXPECT_EQ(isQuietMove(moveFromText("b7c8q"), position), 0);
  EXPECT_EQ(isQuietMove(moveFromText("e1d1"), position), 1);
}

TEST(Attacks, AttackersChecksAndPins) {
  Position position = readPosition("4k3/8/2n5/1B6/8/5n2/3P4/R3K2R w KQ - 0 1");
  EXPECT_EQ(getAttackers(position, D4, BLACK, position.allPieces), squares({C6, F3}));
  EXPECT_EQ(getAttackers(position, E3, WHITE, position.allPieces), squares({D2}));
  EXPECT_EQ(getAttackers(position, D1, WHITE, position.allPieces), squares({A1, E1}));
  EXPECT_EQ(getAttackers(position, D1, WHITE, position.allPieces | setMask[B1]), squares({E1}));
  EXPECT_EQ(isSideToMoveInCheck(position), 1);  // the knight on f3
  EXPECT_EQ(isSideToMoveNotInCheck(position), 0);
  EXPECT_EQ(isOpponentKingSafe(position), 1);
  EXPECT_EQ(getPinnedPieces(position, WHITE), squares({C6}));

  struct Case {
    const char* fen;
    Color color;
    Bitboard pinned;
  };
  const Case cases[] = {
      {"4k3/3p4/2n5/1B6/8/8/8/4K3 w - - 0 1", WHITE, 0},  // two men in between
      {"4k3/3P4/2n5/1B6/8/8/8/4K3 w - - 0 1", WHITE, 0},  // one of them White
      {"4k3/4r3/8/8/4Q3/8/8/4K3 b - - 0 1", WHITE, squares({E7})},
      {"4k3/4r3/8/8/4Q3/8/8/4K3 b - - 0 1", BLACK, squares({E4})},
      {"4k3/8/8/8/1q6/2P5/3B4/4K3 w - - 0 1", BLACK, 0},
      {"4k3/8/8/8/1q6/8/3B4/4K3 w - - 0 1", BLACK, squares({D2})},
      {"4k3/8/8/8/8/8/8/r2NK2r w - - 0 1", BLACK, squares({D1})},
      {"4k3/8/8/8/8/8/8/1N2K2r w - - 0 1", BLACK, 0},  // knight outside the line
  };
  for (const Case& c : cases)
    EXPECT_EQ(getPinnedPieces(readPosition(c.fen), c.color), c.pinned) << c.fen;
}

namespace {

// Calls visit with each perft position and each position one legal move on.
template <typename Visit>
void visitPerftPositionsAndOneMoveOn(Visit visit) {
  for (const EpdPosition& entry : loadPerftPositions()) {
    const Position position = readPosition(entry.fen);
    visit(position);
    for (Square from = 0; from < 64; ++from)
      for (Square to = 0; to < 64; ++to) {
        const Move move = packMove(from, to, 0);
        if (!isLegalMove(position, move)) continue;
        Position after = position;
        PlyRecord undo;
        saveUndoRecord(after, undo);
        if (after.activeColor == WHITE)
          detail::makeColorMove<WHITE>(after, undo, move);
        else
          detail::makeColorMove<BLACK>(after, undo, move);
        visit(after);
      }
  }
}

}  // namespace

// Every capture of the perft positions and of the positions one move on, against the
// plain exchange: the engine keeps its attacker sets up to date as men leave the board.
TEST(StaticExchange, EveryCaptureMatchesAPlainExchange) {
  int compared = 0;
  visitPerftPositionsAndOneMoveOn([&](const Position& start) {
    for (Square from = 0; from < 64; ++from) {
      const PieceCode piece = start.board[from];
      if (piece == NO_PIECE || colorOf(piece) != start.activeColor) continue;
      for (Square to = 0; to < 64; ++to) {
        const bool enPassant = kindOf(piece) == PAWN && to == start.enPassantSquare;
        if (start.board[to] == NO_PIECE && !enPassant) continue;
        const bool promotes = kindOf(piece) == PAWN && (rankOf(to) == 0 || rankOf(to) == 7);
        const Move move = packMove(from, to, promotes ? QUEEN : 0);
        if (!isPseudoLegalMove(start, move)) continue;
        Position position = start;
        ASSERT_EQ(getStaticExchangeValue(position, move), plainExchangeValue(start, move))
            << fenOf(start) << " " << from << "-" << to;
        ++compared;
      }
    }
  });
  EXPECT_GT(compared, 3000);
}

// The early-stopping sign test against the sign of the full value, for every
// pseudo-legal move (quiet ones too: the picker asks it of quiet checks and evasions).
TEST(StaticExchange, SignTestMatchesTheValueForEveryMove) {
  int nonNegative = 0, negative = 0;
  visitPerftPositionsAndOneMoveOn([&](const Position& start) {
    for (Square from = 0; from < 64; ++from)
      for (Square to = 0; to < 64; ++to) {
        const PieceCode piece = start.board[from];
        const bool promotes = piece != NO_PIECE && kindOf(piece) == PAWN && (rankOf(to) == 0 || rankOf(to) == 7);
        const Move move = packMove(from, to, promotes ? QUEEN : 0);
        if (!isPseudoLegalMove(start, move)) continue;
        Position position = start;
        const int expected = getStaticExchangeValue(position, move) >= 0 ? 1 : 0;
        ASSERT_EQ(isStaticExchangeNonNegative(position, move), expected) << fenOf(start) << " " << from << "-" << to;
        ASSERT_EQ(position, start) << fenOf(start);
        ++(expected ? nonNegative : negative);
      }
  });
  EXPECT_GT(negative, 1000);
  EXPECT_GT(nonNegative, 1000);
}

TEST(StaticExchange, Cases) {
  struct Case {
    const char* fen;
    const char* move;
    int value;
  };
  const Case cases[] = {
      {"4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 241},
      {"4k3/8/5n2/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -1008},
      // The uncovered rook on d1 makes Black decline the recapture.
      {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 112},
      {"3rk3/8/8/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", -448},
      {"k7/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8", 30000},
      {"4k3/8/8/8/8/3p4/8/4K3 w - - 0 1", "e1e2", -30000},
      {"4k3/8/8/4p3/8/8/4N3/4K3 w - - 0 1", "e2d4", -353},
      {"4k3/8/8/4p3/8/8/4N3/4K3 w - - 0 1", "e2c3", 0},
      // En passant: the pawn on d5 counts, the rook on d8 answers, and the line that
      // the vanished pawn opens lets the rook on d1 join.
      {"3rk3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},
      {"3rk3/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", "e5d6", 112},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q", 1568},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", 1008},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8q", -112},
      // A pawn's recapture onto the last rank promotes.
      {"1N2k3/P7/8/8/8/8/8/1r2K3 b - - 0 1", "b1b8", -1215},
      {"4k3/8/8/8/8/8/p7/1N2K3 b - - 0 1", "a2b1q", 1361},
      // Least valuable first: the pawn, not the queen, recaptures (the queen would lose
      // itself to the bishop and leave White 352 ahead).
      {"3qk3/8/4p3/3b4/8/8/B7/3RK3 w - - 0 1", "d1d5", -208},
      {"4k3/8/8/3b4/4P3/8/8/4K3 b - - 0 1", "d5e4", 112},
      {"4k3/8/8/3b4/4P3/3P4/8/4K3 b - - 0 1", "d5e4", -240},
      // A man behind the capturing one joins along the diagonal.
      {"4k3/8/5p2/4p3/8/2Q5/1B6/4K3 w - - 0 1", "c3e5", -896},
      {"4k3/8/8/4p3/3p4/2B5/1Q6/4K3 w - - 0 1", "c3d4", -128},
  };
  for (const Case& c : cases) {
    Position position = readPosition(c.fen);
    const Position before = position;
    EXPECT_EQ(getStaticExchangeValue(position, moveFromText(c.move)), c.value) << c.fen << " " << c.move;
    EXPECT_EQ(position, before) << c.fen;
    EXPECT_EQ(isStaticExchangeNonNegative(position, moveFromText(c.move)), c.value >= 0 ? 1 : 0) << c.fen;
    EXPECT_EQ(position, before) << c.fen;
  }
}
