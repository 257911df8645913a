// The index functions over every legal placement of the tables of up to four men:
// density, range, and no index shared by two placements that differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board/bitboard.h"
#include "tables/catalogue.h"
#include "tests/table_fixtures.h"
#include "tests/table_positions.h"

using namespace varnholt;
using namespace varnholt::tables;
using namespace varnholt::testing;

namespace {

// ---- Every placement of the small tables -----------------------------------------------

// The men of a table in a fixed order: side 0's then side 1's, each by kind, like men
// next to each other.
struct ManOrder {
  int count = 0;
  int side[MAX_REGISTRY_MEN], slot[MAX_REGISTRY_MEN], kind[MAX_REGISTRY_MEN];
  bool likePrevious[MAX_REGISTRY_MEN];
};

ManOrder manOrderOf(const TbPosition& position) {
  ManOrder order;
  for (int side = 0; side < 2; ++side)
    for (int kind = 0; kind < REGISTRY_SIDE_COUNTS; ++kind)
      for (int i = 0; i < position.counts[side][kind] && order.count < MAX_REGISTRY_MEN; ++i) {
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
    int squares[MAX_REGISTRY_MEN];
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
    if (man >= order.count || man >= MAX_REGISTRY_MEN) {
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

TEST_F(TableIndexTest, SmallTablesAreDenseAndInRange) {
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

}  // namespace
