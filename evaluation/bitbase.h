// The king-and-pawn bitbase: the result, for the side to move, of every placement of
// the two kings with at most one pawn a side, two bits an entry, in a frame where the
// side to move plays White with its king on files a-d. initKingPawnBitbase solves it
// at start-up (retrograde analysis); it is read-only afterwards.
#pragma once

#include <cstdint>

#include "board/position.h"

namespace varnholt::evaluation {

constexpr int KING_PAWN_DRAW = 0;
constexpr int KING_PAWN_WIN = 800;
constexpr int KING_PAWN_LOSS = -800;
constexpr int NO_PAWN_SQUARE = 56;             // a missing pawn in the index
constexpr int KING_PAWN_BLOCK_COUNT = 49 * 49;  // pawn squares 8..55 and none, per side
constexpr int KING_PAWN_PAWNLESS_BLOCK = KING_PAWN_BLOCK_COUNT - 1;
constexpr int KING_PAWN_BITBASE_SIZE = KING_PAWN_BLOCK_COUNT * 512;  // bytes

// Stored entries: 0 draw (or no legal placement), 1 the side to move wins, 2 it loses.
extern uint8_t KingPawnBitbase[KING_PAWN_BITBASE_SIZE];  // written only by initKingPawnBitbase

void initKingPawnBitbase();

// 0, KING_PAWN_WIN or KING_PAWN_LOSS for the side to move. Each colour must have its
// king, at most one pawn and nothing else.
int probeKingPawnBitbase(const Position& position);
// The entry's bit index for the position, normalised.
uint32_t getKingPawnBitbaseIndex(const Position& position);
// The bit index of a placement already in the frame (pawns NO_PAWN_SQUARE when missing).
uint32_t computeKingPawnBitbaseIndex(int whiteKing, int blackKing, int whitePawn, int blackPawn);
// file + 4 * rank, for squares on files a-d.
int foldSquareToHalfBoard(int square);

}  // namespace varnholt::evaluation
