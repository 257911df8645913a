// The generated table files against data nobody here wrote: every KRK position with
// Black to move and its outcome, positions with their fastest mates, hand-picked three-
// and four-man positions with their distances (en passant included); and every stored
// value against the best of its moves, the children read from the files.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movepicker.h"
#include "tests/board_fixtures.h"
#include "tests/search_fixtures.h"
#include "tests/tablefiles/distance_data.h"
#include "tests/tablefiles/table_reader.h"

using namespace varnholt;
using namespace varnholt::testing;

namespace {

GeneratedTables& generated() {
  static GeneratedTables* tables = new GeneratedTables();
  return *tables;
}

TEST(GeneratedTables, FilesHaveTheCatalogueSizes) {
  ASSERT_FALSE(generated().names().empty());
  for (const std::string& name : generated().names()) {
    const tables::TableDescriptor& table = tableNamed(name.c_str());
    const int sides = (table.flags & tables::TABLE_SYMMETRIC) != 0 ? 1 : 2;
    for (int side = 0; side < sides; ++side)
      EXPECT_EQ(static_cast<int64_t>(generated().file(table.id, side).size()), table.entryCount[side]) << name;
    if (sides == 1) {
      std::ifstream other(GeneratedTables::pathOf(name, 1));
      EXPECT_FALSE(other.good()) << name << ": a symmetric table has one file";
    }
  }
}

// Every KRK position, White's king in a1-d1-d4, Black to move: "draw" (Black takes the
// rook or is stalemated) or the moves White needs to mate, "zero" when Black is mated.
TEST(GeneratedTables, KingAndRookAgainstKingOutcomes) {
  if (!generated().has("krk")) GTEST_SKIP() << "krk not generated";
  int checked = 0;
  for (const KrkCase& c : readKrkCases()) {
    const std::optional<int> code = generated().storedCode(readPosition(c.fen));
    ASSERT_TRUE(code.has_value()) << c.fen;
    EXPECT_EQ(*code, c.whiteMatesIn ? matedInCode(*c.whiteMatesIn) : 0) << c.fen;
    ++checked;
  }
  EXPECT_EQ(checked, 28056);
}

// "FEN bm #N;": the side to move mates in N moves, or with #-N is mated in N.
void expectFastestMates(const std::string& name, const char* table) {
  if (!generated().has(table)) GTEST_SKIP() << table << " not generated";
  int checked = 0;
  for (const DistanceCase& c : readMateSuite(name)) {
    const std::optional<int> code = generated().storedCode(readPosition(c.fen));
    ASSERT_TRUE(code.has_value()) << c.fen;
    EXPECT_EQ(*code, c.moves > 0 ? matesInCode(c.moves) : matedInCode(-c.moves)) << c.fen;
    ++checked;
  }
  EXPECT_EQ(checked, 1000) << name;
}

TEST(GeneratedTables, FastestMatesKingAndRook) { expectFastestMates("KRvK1000pv.epd", "krk"); }
TEST(GeneratedTables, FastestMatesBishopAndKnight) { expectFastestMates("KBNvK1000pv.epd", "kbnk"); }
TEST(GeneratedTables, FastestMatesQueenAgainstRook) { expectFastestMates("KQvKR1000pv.epd", "kqkr"); }
TEST(GeneratedTables, FastestMatesQueenAgainstPawn) { expectFastestMates("KQvKP1000pv.epd", "kqkp"); }

// "FEN dm N;": moves to mate, negative when the side to move is mated, 0 a draw. Lines
// of tables that were not generated are passed over.
TEST(GeneratedTables, HandPickedDistances) {
  int checked = 0;
  for (const DistanceCase& c : readHandPickedDistances()) {
    const std::optional<int> code = generated().storedCode(readPosition(c.fen));
    if (!code.has_value()) continue;
    EXPECT_EQ(*code, c.moves > 0 ? matesInCode(c.moves) : c.moves < 0 ? matedInCode(-c.moves) : 0) << c.fen;
    ++checked;
  }
  std::printf("%d hand-picked positions checked\n", checked);
  EXPECT_GT(checked, 0);
}

// ---- Every stored value is the best of its moves ---------------------------------------

// The code a position must hold given its moves: a win in 1 + the fewest moves of a
// child that is mated, else a draw when a child draws, else a loss in the most moves of
// a child that mates.
int bestOfMoves(SearchContext& context) {
  MoveList list;
  board::generateLegalMoveList(context, list);
  if (list.listCount == 0) return board::isSideToMoveInCheck(context.position) ? matedInCode(0) : 0;
  int fastestWin = 1000, longestLoss = -1;
  bool draw = false;
  for (int i = 0; i < list.listCount; ++i) {
    board::makeMove(context, list.moveList[i]);
    const bool bareKings = context.position.numberOfPieces[WHITE] + context.position.numberOfPieces[BLACK] == 2;
    const std::optional<int> child = bareKings ? std::optional<int>(0) : generated().storedCode(context.position);
    board::unmakeMove(context);
    EXPECT_TRUE(child.has_value());
    if (!child.has_value()) return NO_VALUE_CODE;
    EXPECT_NE(*child, NO_VALUE_CODE);
    if (*child == 0) draw = true;
    else if (*child < 0) fastestWin = std::min(fastestWin, *child + 126 + 1);
    else longestLoss = std::max(longestLoss, 127 - *child);
  }
  if (fastestWin < 1000) return matesInCode(fastestWin);
  if (draw) return 0;
  return matedInCode(longestLoss);
}

constexpr int CONSISTENCY_POSITIONS = 20000;

// Random legal positions of the table (an en-passant square after a double step where
// one can be taken); each stored value must be the best of its moves.
void expectConsistent(const std::string& name, std::mt19937_64& random) {
  const tables::TableDescriptor& table = tableNamed(name.c_str());
  int counts[tables::REGISTRY_COUNTS];
  tables::parseTableNamePair(counts, table.name);
  const PieceCode kinds[] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};
  int checked = 0;
  for (int attempt = 0; checked < CONSISTENCY_POSITIONS && attempt < 50 * CONSISTENCY_POSITIONS; ++attempt) {
    Position position;
    board::clearPosition(position);
    bool clash = false;
    auto put = [&](PieceCode piece, int square) {
      clash |= position.board[square] != NO_PIECE;
      position.board[square] = piece;
    };
    put(WHITE_KING, static_cast<int>(random() % 64));
    put(BLACK_KING, static_cast<int>(random() % 64));
    for (int color = 0; color < 2; ++color)
      for (int k = 0; k < 5; ++k)
        for (int n = 0; n < counts[color * 5 + k]; ++n)
          put(kinds[k] | color, kinds[k] == PAWN ? 8 + static_cast<int>(random() % 48) : static_cast<int>(random() % 64));
    position.activeColor = static_cast<Color>(random() % 2);
    // Half the positions with pawns on both sides follow a double step.
    const Color mover = position.activeColor, them = otherColor(mover);
    if (counts[0] > 0 && counts[5] > 0 && random() % 2 == 0) {
      for (int square = 0; square < 64; ++square)
        if (position.board[square] == (PAWN | them) && (square >> 3) == (them == WHITE ? 3 : 4)) {
          const int passed = square + (them == WHITE ? -8 : 8), origin = square + (them == WHITE ? -16 : 16);
          if (position.board[passed] == NO_PIECE && position.board[origin] == NO_PIECE) position.enPassantSquare = passed;
        }
    }
    if (clash) continue;
    board::derivePositionState(position);
    bool pawnsOnEdge = (position.piecesOfType[WHITE_PAWN] | position.piecesOfType[BLACK_PAWN]) &
                       (board::rankMask[0] | board::rankMask[7]);
    if (pawnsOnEdge || board::kingDistance[position.kingSquare[0]][position.kingSquare[1]] <= 1 ||
        !board::isOpponentKingSafe(position))
      continue;
    std::unique_ptr<SearchContext> context = makeSearchContext(fenOf(position).c_str());
    const std::optional<int> stored = generated().storedCode(position);
    ASSERT_TRUE(stored.has_value()) << name;
    const int best = bestOfMoves(*context);
    EXPECT_EQ(*stored, best) << name << " " << fenOf(position);
    if (*stored != best) return;  // one position tells enough
    ++checked;
  }
  EXPECT_EQ(checked, CONSISTENCY_POSITIONS) << name;
}

TEST(GeneratedTables, EveryValueIsTheBestOfItsMoves) {
  std::mt19937_64 random(7);
  for (const std::string& name : generated().names()) expectConsistent(name, random);
}

}  // namespace
