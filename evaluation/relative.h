// Colour-relative geometry for a colour Us: ranks and squares counted from Us's side,
// and whole-set moves of pawn sets (one rank forward or back, one file to either side,
// the squares pawns attack, fills along their files). Shifts across files drop what
// would wrap from the a-file to the h-file; sets leaving the board are clipped.
#pragma once

#include "board/bitboard.h"
#include "board/types.h"

namespace varnholt::evaluation {

// The rank counted from Us's back rank (0) and the square seen from Us's side.
template <Color Us>
constexpr int relativeRank(Square square) {
  return Us == WHITE ? rankOf(square) : 7 - rankOf(square);
}
// The same for a colour known only at run time.
constexpr int relativeRank(Square square, Color color) { return color == WHITE ? rankOf(square) : 7 - rankOf(square); }
template <Color Us>
constexpr Square relativeSquare(Square square) {
  return Us == WHITE ? square : square ^ 56;
}
// The squares of Us's relative rank.
template <Color Us>
constexpr Bitboard relativeRankSquares(int rank) {
  return 0xFFull << (8 * (Us == WHITE ? rank : 7 - rank));
}

// The edge files, which the shifts across files drop.
constexpr Bitboard FILE_A_SQUARES = board::fileMask[0];
constexpr Bitboard FILE_H_SQUARES = board::fileMask[7];

// One rank towards Us's promotion rank, and back.
template <Color Us>
constexpr Bitboard shiftForward(Bitboard set) {
  return Us == WHITE ? set << 8 : set >> 8;
}
template <Color Us>
constexpr Bitboard shiftBack(Bitboard set) {
  return Us == WHITE ? set >> 8 : set << 8;
}

// The squares directly left and right of the set.
constexpr Bitboard shiftSideways(Bitboard set) {
  return ((set & ~FILE_A_SQUARES) >> 1) | ((set & ~FILE_H_SQUARES) << 1);
}

// The squares that pawns of Us on the set attack.
template <Color Us>
constexpr Bitboard pawnAttackSet(Bitboard pawns) {
  return Us == WHITE ? ((pawns & ~FILE_A_SQUARES) << 7) | ((pawns & ~FILE_H_SQUARES) << 9)
                     : ((pawns & ~FILE_H_SQUARES) >> 7) | ((pawns & ~FILE_A_SQUARES) >> 9);
}

// The squares from which a pawn of Us would attack two squares of the set at once.
template <Color Us>
constexpr Bitboard doubleAttackSources(Bitboard set) {
  return Us == WHITE ? ((set & ~FILE_H_SQUARES) >> 7) & ((set & ~FILE_A_SQUARES) >> 9)
                     : ((set & ~FILE_A_SQUARES) << 7) & ((set & ~FILE_H_SQUARES) << 9);
}

// The set with every square ahead of it on its files (towards Us's promotion rank), and
// with every square behind.
template <Color Us>
constexpr Bitboard fillForward(Bitboard set) {
  if (Us == WHITE) {
    set |= set << 8;
    set |= set << 16;
    return set | set << 32;
  }
  set |= set >> 8;
  set |= set >> 16;
  return set | set >> 32;
}
template <Color Us>
constexpr Bitboard fillBack(Bitboard set) {
  return fillForward<otherColor(Us)>(set);
}

}  // namespace varnholt::evaluation
