// The Position record with its derived state, and the Position module's tables:
// castling masks, rook origins, exchange values, material-signature places and steps
// and the game-phase table. The signature tables are fixed at compile time;
// initPositionModule fills the others once at start-up.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "board/types.h"

namespace varnholt {

struct Position {
  int32_t board[64];  // piece code per square, 0 empty
  int32_t activeColor;
  uint8_t castlingRights;
  int32_t enPassantSquare;  // -1 none
  int32_t moveNumber;
  int32_t halfMoveClock;
  // Derived state, kept current by derivePositionState, make and unmake.
  Bitboard allPieces;
  Bitboard piecesOfColor[2];
  Bitboard piecesOfType[16];
  int32_t kingSquare[2];
  int32_t numberOfPieces[2];  // king and pawns included
  int32_t numberOfPawns[2];
  uint32_t materialSignature;
  int32_t phaseMaterial;
  int32_t gamePhase;  // 0 with all pieces, 256 with bare kings
  PackedScore pieceSquareBalance;  // White minus Black
  uint64_t hashValue;
  uint64_t pawnHashValue;

  friend bool operator==(const Position&, const Position&) = default;
};
static_assert(std::is_trivially_copyable_v<Position>);

}  // namespace varnholt

namespace varnholt::board {

// The phase table covers 0..88, all that legal play reaches, and is padded with zeros
// up to the most a board of 64 men can hold, so no position indexes outside it.
constexpr int GAME_PHASE_TABLE_SIZE = 257;

// Where materialSignature keeps each counted kind's 4-bit count: White's queens, rooks,
// knights and bishops in the low half, Black's in the high half; 32 for the rest.
// Known at compile time, so the count of a fixed kind is one shift and mask.
inline constexpr std::array<int, 16> materialSignatureShift = [] {
  std::array<int, 16> shift{};
  for (int& place : shift) place = 32;
  const PieceCode counted[4] = {QUEEN, ROOK, KNIGHT, BISHOP};
  for (int index = 0; index < 4; ++index) {
    shift[counted[index]] = 4 * index;
    shift[counted[index] | 1] = 16 + 4 * index;
  }
  return shift;
}();
inline constexpr std::array<uint32_t, 16> materialSignatureIncrement = [] {
  std::array<uint32_t, 16> increment{};
  for (PieceCode piece = 0; piece < 16; ++piece)
    increment[piece] = materialSignatureShift[piece] < 32 ? 1u << materialSignatureShift[piece] : 0;
  return increment;
}();

// Written only by initPositionModule.
extern uint8_t castlingRightsMask[64];
extern int castlingRookOrigin[64];
extern int pieceValue[16];
extern int phaseMaterialWeight[16];
extern int gamePhaseTable[GAME_PHASE_TABLE_SIZE];  // by phaseMaterial

// Builds the tables above, then the material-class table of the evaluation. Returns 0.
int initPositionModule();

// Empties the board; White to move, no rights, no en-passant square, clocks 0 and 1.
// The derived fields become zero (king squares a1), so they are never undefined.
void clearPosition(Position& position);
// Recomputes every derived field from the board, after repairing the castling rights
// and the en-passant square. A colour without a king keeps its old king square (a1
// if that was not a square).
void derivePositionState(Position& position);

// A debug check: the name of the first derived field (the repaired castling rights
// and en-passant square included) that differs from a fresh derivation from the
// board, or null when none does.
const char* findStaleDerivedField(const Position& position);
// Prints where and which field is stale, with the FEN, and aborts; nothing when none is.
void requireFreshDerivedState(const Position& position, const char* file, int line);

// The sanitizer build rebuilds the derived state after every read, make and unmake and
// stops at the first difference; the other builds compile the check away.
#ifdef VARNHOLT_DERIVED_STATE_CHECKS
#define VARNHOLT_CHECK_DERIVED_STATE(position) ::varnholt::board::requireFreshDerivedState(position, __FILE__, __LINE__)
#else
#define VARNHOLT_CHECK_DERIVED_STATE(position) static_cast<void>(0)
#endif

// The check that readSearchableFen (board/fen.h) applies to positions from outside:
// 1 when the engine can search the derived position: one king a side, at most 16 men
// and 8 pawns a side, no pawn on rank 1 or 8, and the side not to move not in check.
int isSearchablePosition(const Position& position);

int getNonPawnCount(const Position& position, Color color);  // king included
int hasMajorPiece(const Position& position, Color color);

}  // namespace varnholt::board
