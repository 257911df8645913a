// Moves of the table generator's positions: legality, the legal moves of the side to
// move, and the moves back that lead to a position within its material. Men are
// numbered as in their Material; a king's number is its colour.
#pragma once

#include "board/bitboard.h"
#include "tools/tablegen/material.h"

namespace varnholt::tablegen {

struct Board {
  int square[MAX_MEN];
  Color toMove;
  int enPassant;  // 1: the mover's opponent has just moved its pawn two squares
};

constexpr inline int pawnStep(Color color) { return color == WHITE ? 8 : -8; }

Bitboard occupancyOf(const Material& material, const Board& board);
// Does a man of the colour other than skippedMan attack the square?
bool isAttacked(const Material& material, const Board& board, int square, Color by, int skippedMan,
                Bitboard occupancy);
// The squares a man of the kind attacks or moves to from the square.
Bitboard attacksOf(PieceCode kind, Color color, int square, Bitboard occupancy);
// The opponent's pawn that may be taken en passant (it stands where a double step ends,
// the squares it crossed are empty, a pawn of the mover attacks the one it passed), or -1.
int enPassantVictim(const Material& material, const Board& board);
// Distinct squares, pawns off the edge ranks, kings apart, the side not to move not in
// check, and an en-passant flag only where a capture is open.
bool isValidBoard(const Material& material, const Board& board);

// One legal move: the squares after it (the captured man's square undefined).
struct MoveOutcome {
  int square[MAX_MEN];
  int movedMan;
  int capturedMan;         // -1 none
  PieceCode promotedKind;  // 0 none
  bool doubleStep;
};

template <typename Visit>
void forEachLegalMove(const Material& material, const Board& board, Visit visit);
// Every board (side to move the other colour, en-passant flag 0) from which a legal move
// that neither captures nor promotes leads to this board.
template <typename Visit>
void forEachMoveBack(const Material& material, const Board& board, Visit visit);

}  // namespace varnholt::tablegen

#include "tools/tablegen/moves_inline.h"
