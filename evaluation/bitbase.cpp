/*
 * Turns a king-and-pawn position into a bit index and reads the two-bit result stored there.
 * getKingPawnBitbaseIndex swaps the colours when Black is to move, then mirrors the files if
 * needed, and probeKingPawnBitbase maps the entry to a score. initKingPawnBitbase must have filled
 * the table before a probe.
 */
#include "evaluation/bitbase.h"

#include <cassert>

#include "board/bitboard.h"

namespace varnholt::evaluation {

uint8_t KingPawnBitbase[KING_PAWN_BITBASE_SIZE];

namespace {

int highestPawnOrNone(const Position& position, Color color) {
  const Bitboard pawns = position.piecesOfType[PAWN | color];
  return pawns ? board::highestSquare(pawns) : NO_PAWN_SQUARE;
}

// The missing-pawn value must pass through unflipped: 56 ^ 56 would turn it into 0, below the
// first pawn square 8.
int transformPawn(int pawn, int mask) { return pawn == NO_PAWN_SQUARE ? pawn : pawn ^ mask; }

}  // namespace

int foldSquareToHalfBoard(int square) { return fileOf(square) + 4 * rankOf(square); }

uint32_t computeKingPawnBitbaseIndex(int whiteKing, int blackKing, int whitePawn, int blackPawn) {
  const uint32_t block = static_cast<uint32_t>((whitePawn - 8) + 49 * (blackPawn - 8));
  return 2 * static_cast<uint32_t>(foldSquareToHalfBoard(whiteKing)) + 64 * static_cast<uint32_t>(blackKing) +
         4096 * block;
}

uint32_t getKingPawnBitbaseIndex(const Position& position) {
  int whiteKing = position.kingSquare[WHITE], blackKing = position.kingSquare[BLACK];
  int whitePawn = highestPawnOrNone(position, WHITE), blackPawn = highestPawnOrNone(position, BLACK);
  if (position.activeColor == BLACK) {
    const int king = whiteKing, pawn = whitePawn;
    whiteKing = blackKing ^ 56;
    blackKing = king ^ 56;
    whitePawn = transformPawn(blackPawn, 56);
    blackPawn = transformPawn(pawn, 56);
  }
  // Tested after the colour swap, since it is the mover's king that must stand on files a-d.
  if (fileOf(whiteKing) >= 4) {
    whiteKing ^= 7;
    blackKing ^= 7;
    whitePawn = transformPawn(whitePawn, 7);
    blackPawn = transformPawn(blackPawn, 7);
  }
  return computeKingPawnBitbaseIndex(whiteKing, blackKing, whitePawn, blackPawn);
}

int probeKingPawnBitbase(const Position& position) {
  const uint32_t index = getKingPawnBitbaseIndex(position);
  assert(index / 8 < static_cast<uint32_t>(KING_PAWN_BITBASE_SIZE));
  // The index is even, so an entry never straddles two bytes.
  const int entry = (KingPawnBitbase[index >> 3] >> (index & 7)) & 3;
  if (entry == 0) return KING_PAWN_DRAW;
  return entry == 1 ? KING_PAWN_WIN : KING_PAWN_LOSS;
}

}  // namespace varnholt::evaluation
