// The index functions: the stated indices, density and range over every legal
// placement of the tables of up to four men, and the symmetries the rule promises on
// random positions of every table.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "board/bitboard.h"
#include "tables/catalogue.h"
#include "tables/registry.h"
#include "tests/table_fixtures.h"

using namespace varnholt;
using namespace varnholt::tables;
using namespace varnholt::testing;

namespace {

struct IndexCase {
  const char* table;
  int side;
  const char* side0;
  const char* side1;
  const char* ep;
  int invert;
  uint64_t expected;
};

class IndexFunctionTest : public TableIndexTest {};

TEST_F(IndexFunctionTest, StatedIndices) {
  const uint64_t lowerCapturer =
      83106866 + static_cast<uint64_t>(pawnKingPairs[squareNamed("b1")][squareNamed("h8")]) * 616 + 26 * 14 + 9;
  const IndexCase cases[] = {
      {"kqkr", 0, "Ke1 Qd1", "Ke8 Ra8", "-", 0, 682101},
      {"kqkr", 1, "Ke1 Qd1", "Ke8 Ra8", "-", 0, 720833},
      {"kppkp", 0, "Kg1 Pe5 Pb2", "Kc7 Pd5", "-", 0, 5065224},
      {"kppkp", 0, "Kg1 Pb2 Pe5", "Kc7 Pd5", "-", 0, 5065224},
      {"kppkp", 0, "Kg1 Pe5 Pb2", "Kc7 Pd5", "d6", 0, 83172872},
      {"kppkp", 0, "Kg1 Pb2 Pe5", "Kc7 Pd5", "d6", 0, 83172872},
      // Pawns of the mover on both sides of the captured pawn: the lower one captures.
      {"kppkp", 0, "Kb1 Pc5 Pe5", "Kh8 Pd5", "d6", 0, lowerCapturer},
      // Black owns the pawn, so Black's men are side 0 and invert is 1.
      {"kpk", 0, "Ke8 Pe4", "Ke1", "-", 1, 10511},
      {"kpk", 1, "Ke8 Pe4", "Ke1", "-", 1, 10830},
      {"krk", 1, "Kg6 Ra8", "Kh8", "-", 0, 426},
      {"krk", 0, "Kg6 Ra1", "Kh8", "-", 0, 13919},
      {"kbnk", 0, "Ka1 Ba8 Nh1", "Kh8", "-", 0, 109456},
      {"kbnk", 1, "Ka1 Ba8 Nh1", "Kh8", "-", 0, 121444},
      {"knk", 1, "Ke4 Nc6", "Ka2", "-", 0, 3864},
      {"kpkp", 0, "Ke1 Pe5", "Ke8 Pd5", "-", 0, 494044},
      {"kpkp", 0, "Ke1 Pe5", "Ke8 Pd5", "d6", 0, 3841424},
      {"kpkp", 1, "Kg1 Pc4", "Kg8 Pd4", "c3", 0, 3861081},
      {"kbpkbp", 0, "Kg1 Bc4 Pe4", "Ke8 Bg6 Pb7", "-", 0, 847814167},
      {"kqbpkq", 1, "Kh1 Qh2 Ba7 Pb6", "Kd8 Qe5", "-", 0, 16555347393ull},
      {"kppkpp", 0, "Ke1 Pc5 Ph2", "Kg8 Pd5 Pa7", "d6", 0, 1875943137},
      {"kppkpp", 1, "Ke1 Pa2 Pf4", "Kd8 Pc5 Ph7", "-", 0, 244313515},
      {"kppkpp", 0, "Kd8 Pc5 Ph7", "Ke1 Pa2 Pf4", "-", 1, 244313515},
      {"kbbnkp", 1, "Kc1 Bd3 Bg5 Nb6", "Kg8 Pe5", "-", 0, 570651877},
      {"kbbnkn", 1, "Kc1 Bd3 Bg5 Nb6", "Kg8 Ne5", "-", 0, 539901444},
  };
  for (const IndexCase& c : cases)
    EXPECT_EQ(indexOf(c.table, c.side, c.side0, c.side1, c.ep, c.invert), c.expected)
        << c.table << " side " << c.side << " " << c.side0 << " / " << c.side1 << " ep " << c.ep;
  // The digits of the worked examples.
  EXPECT_EQ(indexOf("kbbnkp", 1, "Kc1 Bd3 Bg5 Nb6", "Kg8 Pe5") % 59, 42u);
  EXPECT_EQ(indexOf("kbbnkp", 1, "Kc1 Bd3 Bg5 Nb6", "Kg8 Pe5") / 59 % 1830, 515u);
  EXPECT_EQ(indexOf("kbbnkn", 1, "Kc1 Bd3 Bg5 Nb6", "Kg8 Ne5") % 61, 21u);
  EXPECT_EQ(indexOf("kbbnkn", 1, "Kc1 Bd3 Bg5 Nb6", "Kg8 Ne5") / 61 % 1770, 843u);
  EXPECT_EQ(tableIndexRange(tableNamed("kqbpkq").indexFunction[1]), 17028023040ull);
  EXPECT_EQ(tableIndexRange(tableNamed("kppkp").indexFunction[0]), 84219362u);
  EXPECT_EQ(tableIndexRange(tableNamed("kpkp").indexFunction[1]), 3863492u);
}

// ---- Positions of a table --------------------------------------------------------------

// A position of a table: the men of side 0 (White unless inverted) and side 1 by the
// registry's kinds (pawns, knights, bishops, rooks, queens), listed at slot 3 * kind.
struct TbPosition {
  TbSquareList list[2];
  int counts[2][REGISTRY_SIDE_COUNTS];
  int32_t ep = TB_NO_EN_PASSANT;
};

void setMaterial(const char* name, TbPosition& position) {
  int counts[REGISTRY_COUNTS];
  parseTableNamePair(counts, name);
  for (int side = 0; side < 2; ++side) {
    for (int kind = 0; kind < REGISTRY_SIDE_COUNTS; ++kind)
      position.counts[side][kind] = counts[side * REGISTRY_SIDE_COUNTS + kind];
    for (int& slot : position.list[side]) slot = -1;
  }
}

template <typename Visit>
void forEachMan(const TbPosition& position, Visit visit) {  // visit(side, kind, square)
  for (int side = 0; side < 2; ++side)
    for (int kind = 0; kind < REGISTRY_SIDE_COUNTS; ++kind)
      for (int i = 0; i < position.counts[side][kind]; ++i) visit(side, kind, position.list[side][3 * kind + i]);
}

Bitboard occupancy(const TbPosition& position) {
  Bitboard all = board::setMask[position.list[0][TB_KING_SLOT]] | board::setMask[position.list[1][TB_KING_SLOT]];
  forEachMan(position, [&](int, int, int square) { all |= board::setMask[square]; });
  return all;
}

// Does a man of the side (its pawns moving up for side 0) attack the target?
bool sideAttacks(const TbPosition& position, int side, int target, Bitboard all) {
  bool attacked = false;
  forEachMan(position, [&](int manSide, int kind, int square) {
    if (manSide != side) return;
    Bitboard attacks = kind == 0   ? board::pieceAttacks[WHITE_PAWN | side][square]
                       : kind == 1 ? board::pieceAttacks[KNIGHT][square]
                       : kind == 2 ? board::getBishopAttacks(square, all)
                       : kind == 3 ? board::getRookAttacks(square, all)
                                   : board::getQueenAttacks(square, all);
    attacked |= board::testBit(attacks, target) != 0;
  });
  return attacked;
}

// Distinct squares, pawns on ranks 2-7, kings apart, and the side not to move not in check.
bool isLegal(const TbPosition& position, int mover) {
  const Bitboard all = occupancy(position);
  int men = 2;
  bool pawnsOnBoard = true;
  forEachMan(position, [&](int, int kind, int square) {
    ++men;
    if (kind == 0 && (square < 8 || square > 55)) pawnsOnBoard = false;
  });
  const int ownKing = position.list[mover][TB_KING_SLOT], otherKing = position.list[1 - mover][TB_KING_SLOT];
  return board::countBits(all) == men && pawnsOnBoard && board::kingDistance[ownKing][otherKing] > 1 &&
         !sideAttacks(position, mover, otherKing, all);
}

// Whether the position can carry an en-passant square for the mover: the opponent's
// first pawn has just moved two squares and a pawn of the mover attacks the square it
// passed. Sets position.ep when so.
bool setEnPassant(TbPosition& position, int mover) {
  const int opponent = 1 - mover;
  if (position.counts[mover][0] == 0 || position.counts[opponent][0] == 0) return false;
  const int pawn = position.list[opponent][TB_PAWN_SLOT];
  const int step = opponent == 0 ? 8 : -8;
  if ((pawn >> 3) != (opponent == 0 ? 3 : 4)) return false;
  const int passed = pawn - step, origin = pawn - 2 * step;
  const Bitboard all = occupancy(position);
  if (board::testBit(all, passed) || board::testBit(all, origin)) return false;
  for (int i = 0; i < position.counts[mover][0]; ++i)
    if (board::testBit(board::pieceAttacks[WHITE_PAWN | mover][position.list[mover][i]], passed)) {
      position.ep = passed;
      return true;
    }
  return false;
}

uint64_t indexOf(const TableDescriptor& table, int side, const TbPosition& position, int invert = 0) {
  return tableIndex(table.indexFunction[side], position.list[0], position.list[1], position.ep, invert);
}

template <typename Map>
TbPosition mapped(const TbPosition& position, Map map) {
  TbPosition result = position;
  for (int side = 0; side < 2; ++side) {
    result.list[side][TB_KING_SLOT] = map(position.list[side][TB_KING_SLOT]);
    for (int kind = 0; kind < REGISTRY_SIDE_COUNTS; ++kind)
      for (int i = 0; i < position.counts[side][kind]; ++i)
        result.list[side][3 * kind + i] = map(position.list[side][3 * kind + i]);
  }
  if (position.ep != TB_NO_EN_PASSANT) result.ep = map(position.ep);
  return result;
}

int transposed(int square) { return (square & 7) * 8 + (square >> 3); }

// The symmetries of the board that keep a table's index: with pawns only the file
// mirror, without them all eight.
std::vector<TbPosition> symmetricImages(const TbPosition& position, bool pawns) {
  std::vector<TbPosition> images;
  for (int flip = 0; flip < (pawns ? 8 : 64); flip += 7) {
    if (pawns && flip != 0 && flip != 7) continue;
    if (!pawns && flip != 0 && flip != 7 && flip != 56 && flip != 63) continue;
    images.push_back(mapped(position, [flip](int s) { return s ^ flip; }));
    if (!pawns) images.push_back(mapped(images.back(), transposed));
  }
  return images;
}

bool onOneLongDiagonal(int a, int b) {
  const auto onMain = [](int s) { return (s & 7) == (s >> 3); };
  const auto onAnti = [](int s) { return (s & 7) + (s >> 3) == 7; };
  return (onMain(a) && onMain(b)) || (onAnti(a) && onAnti(b));
}

// ---- Every placement of the small tables -----------------------------------------------

// The men of a table in a fixed order: side 0's then side 1's, each by kind, like men
// next to each other.
struct ManOrder {
  int count = 0;
  int side[MAX_TB_MEN], slot[MAX_TB_MEN], kind[MAX_TB_MEN];
  bool likePrevious[MAX_TB_MEN];
};

ManOrder manOrderOf(const TbPosition& position) {
  ManOrder order;
  for (int side = 0; side < 2; ++side)
    for (int kind = 0; kind < REGISTRY_SIDE_COUNTS; ++kind)
      for (int i = 0; i < position.counts[side][kind] && order.count < MAX_TB_MEN; ++i) {
        const int man = order.count++;
        order.side[man] = side, order.slot[man] = 3 * kind + i, order.kind[man] = kind;
        order.likePrevious[man] = i > 0;
      }
  return order;
}

// The identity of a walked placement (like men ascending): its squares. A placement
// with the mover's king on the a1-h8 diagonal is also walked as its transpose, which
// the rule may give the same index, so both get the smaller code.
uint64_t placementCode(const TbPosition& position, const ManOrder& order, int mover, bool withTranspose) {
  auto encode = [&](auto map) {
    int squares[MAX_TB_MEN];
    for (int man = 0; man < order.count; ++man) {
      squares[man] = map(position.list[order.side[man]][order.slot[man]]);
      for (int j = man; j > 0 && order.likePrevious[j] && squares[j - 1] > squares[j]; --j)
        std::swap(squares[j - 1], squares[j]);
    }
    uint64_t code = static_cast<uint64_t>(map(position.list[mover][TB_KING_SLOT])) * 64 +
                    static_cast<uint64_t>(map(position.list[1 - mover][TB_KING_SLOT]));
    for (int man = 0; man < order.count; ++man) code = code * 64 + static_cast<uint64_t>(squares[man]);
    return code * 128 + static_cast<uint64_t>(position.ep == TB_NO_EN_PASSANT ? 127 : map(position.ep));
  };
  const uint64_t code = encode([](int s) { return s; });
  return withTranspose ? std::min(code, encode(transposed)) : code;
}

// Walks every legal placement with the mover's king where the frame puts it (files a-d,
// or the triangle a1-d1-d4 without pawns): every index is below the entry count, the
// largest is count - 1, and no two placements that differ share an index.
void walkTableSide(const TableDescriptor& table, int mover) {
  TbPosition position;
  setMaterial(table.name, position);
  const bool pawns = position.counts[0][0] + position.counts[1][0] > 0;
  const uint64_t entries = static_cast<uint64_t>(table.entryCount[mover]);
  const ManOrder order = manOrderOf(position);
  std::vector<uint64_t> owner(entries, 0);
  uint64_t largest = 0, visited = 0;
  auto record = [&](const TbPosition& p) {
    const uint64_t index = indexOf(table, mover, p);
    ASSERT_LT(index, entries) << table.name << " side " << mover;
    largest = std::max(largest, index);
    const int king = p.list[mover][TB_KING_SLOT];
    const uint64_t code = placementCode(p, order, mover, !pawns && (king & 7) == (king >> 3)) + 1;
    if (owner[index] == 0) owner[index] = code;
    ASSERT_EQ(owner[index], code) << table.name << " side " << mover << " index " << index;
    ++visited;
  };
  // Does a man of the mover attack the other king?
  auto inCheck = [&](Bitboard all) {
    const int target = position.list[1 - mover][TB_KING_SLOT];
    for (int man = 0; man < order.count; ++man) {
      if (order.side[man] != mover) continue;
      const int square = position.list[mover][order.slot[man]];
      Bitboard attacks = order.kind[man] == 0   ? board::pieceAttacks[WHITE_PAWN | mover][square]
                         : order.kind[man] == 1 ? board::pieceAttacks[KNIGHT][square]
                         : order.kind[man] == 2 ? board::getBishopAttacks(square, all)
                         : order.kind[man] == 3 ? board::getRookAttacks(square, all)
                                                : board::getQueenAttacks(square, all);
      if (board::testBit(attacks, target)) return true;
    }
    return false;
  };
  auto place = [&](auto&& self, int man, Bitboard all) -> void {
    if (man >= order.count || man >= MAX_TB_MEN) {
      if (inCheck(all)) return;
      position.ep = TB_NO_EN_PASSANT;
      record(position);
      if (setEnPassant(position, mover)) record(position);
      position.ep = TB_NO_EN_PASSANT;
      return;
    }
    const int side = order.side[man], slot = order.slot[man];
    const bool pawn = order.kind[man] == 0;
    const int first = order.likePrevious[man] ? position.list[side][slot - 1] + 1 : pawn ? 8 : 0;
    for (int s = first; s < (pawn ? 56 : 64); ++s) {
      if (board::testBit(all, s)) continue;
      position.list[side][slot] = s;
      self(self, man + 1, all | board::setMask[s]);
    }
  };
  for (int king = 0; king < 64; ++king) {
    if (pawns ? (king & 7) > 3 : kingTriangle[king] == 0) continue;
    for (int other = 0; other < 64; ++other) {
      if (board::kingDistance[king][other] <= 1) continue;
      position.list[mover][TB_KING_SLOT] = king;
      position.list[1 - mover][TB_KING_SLOT] = other;
      place(place, 0, board::setMask[king] | board::setMask[other]);
    }
  }
  EXPECT_GT(visited, 0u);
  EXPECT_EQ(largest, entries - 1) << table.name << " side " << mover;
}

// The sanitizer build walks the three-man tables and a sample of the four-man ones.
#ifdef VARNHOLT_SANITIZER_SAMPLE
constexpr bool walkedInSample(int id) { return id <= 6 || id == 19 || id == 25 || id == 21; }
#else
constexpr bool walkedInSample(int) { return true; }
#endif

TEST_F(IndexFunctionTest, SmallTablesAreDenseAndInRange) {
  for (int id = 1; id <= 35; ++id) {
    if (!walkedInSample(id)) continue;
    const TableDescriptor& table = tableDescriptors[id];
    for (int side = 0; side < 2; ++side) {
      const int dataSide = (table.flags & TABLE_SYMMETRIC) != 0 ? 0 : side;
      ASSERT_EQ(table.entryCount[side], table.entryCount[dataSide]);
      walkTableSide(table, side);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// ---- Random positions of every table ---------------------------------------------------

// A random legal position with the mover to move; with wantEnPassant, one where the
// opponent's pawn has just moved two squares and can be taken.
bool randomPosition(const char* name, int mover, bool wantEnPassant, std::mt19937_64& random, TbPosition& position) {
  setMaterial(name, position);
  std::uniform_int_distribution<int> anySquare(0, 63), pawnSquare(8, 55), fileOfBoard(0, 7);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    position.ep = TB_NO_EN_PASSANT;
    for (int side = 0; side < 2; ++side) {
      position.list[side][TB_KING_SLOT] = anySquare(random);
      for (int kind = 0; kind < REGISTRY_SIDE_COUNTS; ++kind)
        for (int i = 0; i < position.counts[side][kind]; ++i)
          position.list[side][3 * kind + i] = kind == 0 ? pawnSquare(random) : anySquare(random);
    }
    if (wantEnPassant) {
      const int opponent = 1 - mover;
      if (position.counts[mover][0] == 0 || position.counts[opponent][0] == 0) return false;
      const int rank = opponent == 0 ? 3 : 4, file = fileOfBoard(random);
      const int neighbour = file == 0 ? 1 : file == 7 ? 6 : file + (random() % 2 == 0 ? -1 : 1);
      position.list[opponent][TB_PAWN_SLOT] = rank * 8 + file;
      position.list[mover][TB_PAWN_SLOT] = rank * 8 + neighbour;
      if (!setEnPassant(position, mover)) continue;
    }
    if (isLegal(position, mover)) return true;
  }
  return false;
}

constexpr int RANDOM_POSITIONS_PER_SIDE = 400;

TEST_F(IndexFunctionTest, EveryTableOnRandomPositions) {
  std::mt19937_64 random(20240611);
  for (int id = 1; id <= LAST_TABLE_ID; ++id) {
    const TableDescriptor& table = tableDescriptors[id];
    const bool symmetric = (table.flags & TABLE_SYMMETRIC) != 0;
    TbPosition position;
    setMaterial(table.name, position);
    const bool pawns = position.counts[0][0] + position.counts[1][0] > 0;
    const bool pawnsBothSides = position.counts[0][0] > 0 && position.counts[1][0] > 0;
    for (int mover = 0; mover < 2; ++mover)
      for (int n = 0; n < RANDOM_POSITIONS_PER_SIDE; ++n) {
        const bool enPassant = pawnsBothSides && n % 2 == 1;
        ASSERT_TRUE(randomPosition(table.name, mover, enPassant, random, position)) << table.name;
        const uint64_t index = indexOf(table, mover, position);
        const std::string where = std::string(table.name) + " side " + std::to_string(mover);
        ASSERT_LT(index, static_cast<uint64_t>(table.entryCount[mover])) << where;
        if (enPassant) {
          TbPosition plain = position;
          plain.ep = TB_NO_EN_PASSANT;
          EXPECT_GE(index, table.indexFunction[mover].normalSpan) << where;
          EXPECT_LT(indexOf(table, mover, plain), table.indexFunction[mover].normalSpan) << where;
        }

        // Like men in another order.
        TbPosition shuffled = position;
        for (int side = 0; side < 2; ++side)
          for (int kind = 0; kind < REGISTRY_SIDE_COUNTS; ++kind)
            std::shuffle(shuffled.list[side] + 3 * kind, shuffled.list[side] + 3 * kind + position.counts[side][kind],
                         random);
        EXPECT_EQ(indexOf(table, mover, shuffled), index) << where;

        // The board mirrored by colour, side 0 then being Black.
        EXPECT_EQ(indexOf(table, mover, mapped(position, [](int s) { return s ^ 56; }), 1), index) << where;

        // The frame symmetries; with both kings on one long diagonal a pawnless
        // position and its transpose may keep two indices.
        std::vector<uint64_t> indices;
        for (const TbPosition& image : symmetricImages(position, pawns)) indices.push_back(indexOf(table, mover, image));
        std::sort(indices.begin(), indices.end());
        indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
        const bool ambiguous =
            !pawns && onOneLongDiagonal(position.list[0][TB_KING_SLOT], position.list[1][TB_KING_SLOT]);
        EXPECT_LE(indices.size(), ambiguous ? 2u : 1u) << where;
        EXPECT_TRUE(std::find(indices.begin(), indices.end(), index) != indices.end()) << where;

        // Squares the function does not read.
        if (!pawnsBothSides) {
          TbPosition withEp = position;
          withEp.ep = static_cast<int32_t>(random() % 64);
          EXPECT_EQ(indexOf(table, mover, withEp), index) << where;
        }
        if (!pawns) {
          EXPECT_EQ(indexOf(table, mover, position, 1), index) << where;
        }

        // A symmetric table's side 1 is side 0's rule with the lists swapped.
        if (symmetric) {
          const uint64_t swapped = tableIndex(table.indexFunction[1 - mover], position.list[1], position.list[0],
                                              position.ep, pawns ? 1 : 0);
          EXPECT_EQ(swapped, index) << where;
        }
      }
  }
}

}  // namespace
