#include "board/attacks.h"

#include "board/bitboard.h"

namespace varnholt::board {

Bitboard getAttackers(const Position& position, Square square, Color color, Bitboard occupancy) {
  const Bitboard* men = position.piecesOfType;
  Bitboard straight = men[ROOK | color] | men[QUEEN | color];
  Bitboard diagonal = men[BISHOP | color] | men[QUEEN | color];
  return (pieceAttacks[KING][square] & men[KING | color]) | (getRookAttacks(square, occupancy) & straight) |
         (getBishopAttacks(square, occupancy) & diagonal) | (pieceAttacks[KNIGHT][square] & men[KNIGHT | color]) |
         (pieceAttacks[PAWN | otherColor(color)][square] & men[PAWN | color]);
}

int isSideToMoveNotInCheck(const Position& position) {
  Color us = position.activeColor;
  return getAttackers(position, position.kingSquare[us], otherColor(us), position.allPieces) == 0 ? 1 : 0;
}

int isOpponentKingSafe(const Position& position) {
  Color us = position.activeColor;
  return getAttackers(position, position.kingSquare[otherColor(us)], us, position.allPieces) == 0 ? 1 : 0;
}

}  // namespace varnholt::board
