// Positions of an endgame table for the index tests: the men of both table sides by
// kind, legality, the en-passant set-up after a double step, and mapped boards.
#pragma once

#include <vector>

#include "board/bitboard.h"
#include "tables/catalogue.h"
#include "tables/registry.h"
#include "tests/table_fixtures.h"

namespace varnholt::testing {

// A position of a table: the men of side 0 (White unless inverted) and side 1 by the
// registry's kinds (pawns, knights, bishops, rooks, queens), listed at slot 3 * kind.
struct TbPosition {
  tables::TbSquareList list[2];
  int counts[2][tables::REGISTRY_SIDE_COUNTS];
  int32_t ep = tables::TB_NO_EN_PASSANT;
};

inline void setMaterial(const char* name, TbPosition& position) {
  int counts[tables::REGISTRY_COUNTS];
  tables::parseTableNamePair(counts, name);
  for (int side = 0; side < 2; ++side) {
    for (int kind = 0; kind < tables::REGISTRY_SIDE_COUNTS; ++kind)
      position.counts[side][kind] = counts[side * tables::REGISTRY_SIDE_COUNTS + kind];
    for (int& slot : position.list[side]) slot = -1;
  }
}

template <typename Visit>
inline void forEachMan(const TbPosition& position, Visit visit) {  // visit(side, kind, square)
  for (int side = 0; side < 2; ++side)
    for (int kind = 0; kind < tables::REGISTRY_SIDE_COUNTS; ++kind)
      for (int i = 0; i < position.counts[side][kind]; ++i) visit(side, kind, position.list[side][3 * kind + i]);
}

inline Bitboard occupancy(const TbPosition& position) {
  Bitboard all = board::setMask[position.list[0][tables::TB_KING_SLOT]] | board::setMask[position.list[1][tables::TB_KING_SLOT]];
  forEachMan(position, [&](int, int, int square) { all |= board::setMask[square]; });
  return all;
}

// Does a man of the side (its pawns moving up for side 0) attack the target?
inline bool sideAttacks(const TbPosition& position, int side, int target, Bitboard all) {
  bool attacked = false;
  forEachMan(position, [&](int manSide, int kind, int square) {
    if (manSide != side) return;
    Bitboard attacks = kind == 0   ? board::pieceAttacks[WHITE_PAWN | side][square]
                       : kind == 1 ? board::getKnightAttacks(square)
                       : kind == 2 ? board::getBishopAttacks(square, all)
                       : kind == 3 ? board::getRookAttacks(square, all)
                                   : board::getQueenAttacks(square, all);
    attacked |= board::testBit(attacks, target) != 0;
  });
  return attacked;
}

// Distinct squares, pawns on ranks 2-7, kings apart, and the side not to move not in check.
inline bool isLegal(const TbPosition& position, int mover) {
  const Bitboard all = occupancy(position);
  int men = 2;
  bool pawnsOnBoard = true;
  forEachMan(position, [&](int, int kind, int square) {
    ++men;
    if (kind == 0 && (square < 8 || square > 55)) pawnsOnBoard = false;
  });
  const int ownKing = position.list[mover][tables::TB_KING_SLOT], otherKing = position.list[1 - mover][tables::TB_KING_SLOT];
  return board::countBits(all) == men && pawnsOnBoard && board::kingDistance[ownKing][otherKing] > 1 &&
         !sideAttacks(position, mover, otherKing, all);
}

// Whether the position can carry an en-passant square for the mover: the opponent's
// first pawn has just moved two squares and a pawn of the mover attacks the square it
// passed. Sets position.ep when so.
inline bool setEnPassant(TbPosition& position, int mover) {
  const int opponent = 1 - mover;
  if (position.counts[mover][0] == 0 || position.counts[opponent][0] == 0) return false;
  const int pawn = position.list[opponent][tables::TB_PAWN_SLOT];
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

inline uint64_t indexOf(const tables::TableDescriptor& table, int side, const TbPosition& position, int invert = 0) {
  return tables::tableIndex(table.indexFunction[side], position.list[0], position.list[1], position.ep, invert);
}

template <typename Map>
inline TbPosition mapped(const TbPosition& position, Map map) {
  TbPosition result = position;
  for (int side = 0; side < 2; ++side) {
    result.list[side][tables::TB_KING_SLOT] = map(position.list[side][tables::TB_KING_SLOT]);
    for (int kind = 0; kind < tables::REGISTRY_SIDE_COUNTS; ++kind)
      for (int i = 0; i < position.counts[side][kind]; ++i)
        result.list[side][3 * kind + i] = map(position.list[side][3 * kind + i]);
  }
  if (position.ep != tables::TB_NO_EN_PASSANT) result.ep = map(position.ep);
  return result;
}

inline int transposed(int square) { return (square & 7) * 8 + (square >> 3); }

}  // namespace varnholt::testing
