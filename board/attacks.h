// Questions about squares and single moves: attackers, checks, pins, pseudo-legality
// and legality, quietness, and the static exchange value of a capture. No tables of its
// own: it reads the Bitboard and Position tables. The two attack queries are inline,
// since make, the generators and the searches ask them at every node; so are the check
// and king-safety tests built on them.
#pragma once

#include "board/bitboard.h"
#include "board/position.h"
#include "board/types.h"

namespace varnholt::board {

// The men of color attacking square, sliders seen over occupancy (the men themselves
// are the position's).
inline Bitboard getAttackers(const Position& position, Square square, Color color, Bitboard occupancy) {
  const Bitboard* men = position.piecesOfType;
  const Bitboard straight = men[ROOK | color] | men[QUEEN | color];
  const Bitboard diagonal = men[BISHOP | color] | men[QUEEN | color];
  return (getKingAttacks(square) & men[KING | color]) | (getRookAttacks(square, occupancy) & straight) |
         (getBishopAttacks(square, occupancy) & diagonal) | (getKnightAttacks(square) & men[KNIGHT | color]) |
         (pieceAttacks[PAWN | otherColor(color)][square] & men[PAWN | color]);
}

// getAttackers != 0, with the cheap tests first and a slider look-up only when a slider
// of color stands on one of the square's empty-board lines.
inline bool isAttackedBy(const Position& position, Square square, Color color, Bitboard occupancy) {
  const Bitboard* men = position.piecesOfType;
  if (getKnightAttacks(square) & men[KNIGHT | color]) return true;
  if (pieceAttacks[PAWN | otherColor(color)][square] & men[PAWN | color]) return true;
  if (getKingAttacks(square) & men[KING | color]) return true;
  const Bitboard straight = (men[ROOK | color] | men[QUEEN | color]) & pieceAttacks[ROOK][square];
  if (straight && (getRookAttacks(square, occupancy) & straight)) return true;
  const Bitboard diagonal = (men[BISHOP | color] | men[QUEEN | color]) & pieceAttacks[BISHOP][square];
  return diagonal && (getBishopAttacks(square, occupancy) & diagonal);
}

inline int isSideToMoveInCheck(const Position& position) {
  const Color us = position.activeColor;
  return isAttackedBy(position, position.kingSquare[us], otherColor(us), position.allPieces) ? 1 : 0;
}
inline int isSideToMoveNotInCheck(const Position& position) { return isSideToMoveInCheck(position) ? 0 : 1; }
// The squares from which each kind of the mover's men attacks the king of the mover's
// opponent, and the mover's men whose leaving uncovers one of its sliders on that king:
// what tells a move's check without making it, found once for the many moves of a node.
struct CheckSquares {
  Square king;
  Bitboard checkingTargets[8];  // by kind >> 1; none for the king
  Bitboard discoverers;
};
CheckSquares getCheckSquares(const Position& position, Color mover);

// The legality test after a make: the side that just moved is not in check.
inline int isOpponentKingSafe(const Position& position) {
  const Color us = position.activeColor;
  return isAttackedBy(position, position.kingSquare[otherColor(us)], us, position.allPieces) ? 0 : 1;
}
// Men of the other colour standing alone between their king and a slider of color.
Bitboard getPinnedPieces(const Position& position, Color color);

int isPseudoLegalMove(const Position& position, Move move);
// Pseudo-legal, no castling out of or through check, own king safe (a private make).
int isLegalMove(const Position& position, Move move);
int isQuietMove(Move move, const Position& position);

// The exchange value of move for the side making it. The position is changed while the
// exchange runs and restored before the return, so it must belong to the caller's thread.
int getStaticExchangeValue(Position& position, Move move);
// 1 when getStaticExchangeValue would be 0 or more; cheaper, as it stops once that is known.
int isStaticExchangeNonNegative(Position& position, Move move);
// One step of the exchange over the attacker pair (indexed by colour); restores nothing.
int seeSwap(Position& position, Move move, Bitboard attackers[2], int floor);

}  // namespace varnholt::board
