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
#include "tests/table_positions.h"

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
