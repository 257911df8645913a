// Questions about squares and single moves: attackers, checks, pins, pseudo-legality
// and legality, quietness, and the static exchange value of a capture.
#pragma once

#include "board/position.h"
#include "board/types.h"

namespace varnholt::board {

// The men of color attacking square, sliders seen over occupancy.
Bitboard getAttackers(const Position& position, Square square, Color color, Bitboard occupancy);
int isSideToMoveNotInCheck(const Position& position);
// The legality test after a make: the side that just moved is not in check.
int isOpponentKingSafe(const Position& position);
// Men of the other colour standing alone between their king and a slider of color.
Bitboard getPinnedPieces(const Position& position, Color color);

int isPseudoLegalMove(const Position& position, Move move);
// Pseudo-legal, no castling out of or through check, own king safe (a private make).
int isLegalMove(const Position& position, Move move);
int isQuietMove(Move move, const Position& position);

// The exchange value of move for the side making it. The position is changed while the
// exchange runs and restored before the return, so it must belong to the caller's thread.
int getStaticExchangeValue(Position& position, Move move);
// One step of the exchange over the attacker pair (indexed by colour); restores nothing.
int seeSwap(Position& position, Move move, Bitboard attackers[2], int floor);

}  // namespace varnholt::board
