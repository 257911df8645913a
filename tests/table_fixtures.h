// Shared by the endgame-table tests: men written as "Kg1 Pe5 Pb2", square lists built
// from them or from a Position, and the index of a table side by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "board/bitboard.h"
#include "board/position.h"
#include "tables/catalogue.h"
#include "tables/indexfunctions.h"
#include "tables/probe.h"

namespace varnholt::testing {

inline int squareNamed(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// Slot of the first man of a kind letter (K, Q, R, B, N, P).
inline int firstSlotOf(char letter) {
  switch (letter) {
    case 'K': return tables::TB_KING_SLOT;
    case 'Q': return tables::TB_QUEEN_SLOT;
    case 'R': return tables::TB_ROOK_SLOT;
    case 'B': return tables::TB_BISHOP_SLOT;
    case 'N': return tables::TB_KNIGHT_SLOT;
    default: return tables::TB_PAWN_SLOT;
  }
}

// The men of "Kg1 Pe5 Pb2" into the list, each kind from its first slot up; the
// unused slots hold a square no index may read.
inline void fillSquareList(const char* men, tables::TbSquareList& list) {
  for (int& slot : list) slot = -1;
  int used[16] = {};
  for (const char* token = men; *token != '\0';) {
    if (*token == ' ') {
      ++token;
      continue;
    }
    const int first = firstSlotOf(token[0]);
    list[first + used[first]++] = squareNamed(token + 1);
    token += 3;
  }
}

// The squares of one colour's men as the probe lists them.
inline void listOfColor(const Position& position, Color color, tables::TbSquareList& list) {
  for (int& slot : list) slot = -1;
  const PieceCode kinds[] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};
  const int firstSlots[] = {tables::TB_PAWN_SLOT, tables::TB_KNIGHT_SLOT, tables::TB_BISHOP_SLOT,
                            tables::TB_ROOK_SLOT, tables::TB_QUEEN_SLOT};
  for (int k = 0; k < 5; ++k) {
    int count;
    tables::listPieceSquares(position.piecesOfType[kinds[k] | color], count, list + firstSlots[k]);
  }
  list[tables::TB_KING_SLOT] = position.kingSquare[color];
}

inline const tables::TableDescriptor& tableNamed(const char* name) {
  const int id = tables::findTableByName(name);
  EXPECT_NE(id, 0) << name;
  return tables::tableDescriptors[id];
}

// The index of the table side for the men of its two sides; ep is a square name or "-".
inline uint64_t indexOf(const char* table, int side, const char* side0Men, const char* side1Men,
                        const char* ep = "-", int invert = 0) {
  tables::TbSquareList side0, side1;
  fillSquareList(side0Men, side0);
  fillSquareList(side1Men, side1);
  const int32_t epSquare = std::strcmp(ep, "-") == 0 ? tables::TB_NO_EN_PASSANT : squareNamed(ep);
  return tables::tableIndex(tableNamed(table).indexFunction[side], side0, side1, epSquare, invert);
}

}  // namespace varnholt::testing

namespace varnholt::testing {

// The index tables are built at the first registration; these tests build them first.
class TableIndexTest : public ::testing::Test {
 protected:
  void SetUp() override { tables::initIndexFunctions(); }
};

}  // namespace varnholt::testing
