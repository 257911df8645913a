// The Move word: from in bits 0-5, to in 6-11, promotion (White code) in 12-15 and a
// signed 16-bit high half in 16-31: the ordering key in move lists, the value in search
// results, the moving piece in killer slots. Two moves are the same when the low 16 bits
// agree. Only these accessors pack or read the high half.
#pragma once

#include "board/types.h"

namespace varnholt::board {

constexpr inline Move packMove(Square from, Square to, int promotion) {
  return static_cast<Move>(from) | static_cast<Move>(to) << 6 | static_cast<Move>(promotion) << 12;
}
constexpr inline Square getMoveFrom(Move move) { return static_cast<Square>(move & 63); }
constexpr inline Square getMoveTo(Move move) { return static_cast<Square>((move >> 6) & 63); }
constexpr inline int getMovePromotion(Move move) { return static_cast<int>((move >> 12) & 15); }

// The low half alone: the move without its key or value.
constexpr inline Move withoutMoveValue(Move move) { return move & 0xFFFFu; }
// The move with value in the high half; a negative value fills it with its low 16 bits.
constexpr inline Move withMoveValue(Move move, int value) {
  return withoutMoveValue(move) | static_cast<Move>(static_cast<uint32_t>(value) << 16);
}
constexpr inline Move packMoveWithValue(Square from, Square to, int promotion, int value) {
  return withMoveValue(packMove(from, to, promotion), value);
}
inline void setMoveScore(Move* entry, int value) { *entry = withMoveValue(*entry, value); }
// The high half as an unsigned number; callers read it as a signed 16-bit value.
constexpr inline uint32_t getMoveValue(Move move) { return move >> 16; }
// The high half read as a signed 16-bit key or value.
constexpr inline int getMoveKey(Move move) { return static_cast<int16_t>(getMoveValue(move)); }

// A killer slot: the move with the code of the piece that played it.
constexpr inline uint32_t packKillerMove(Move move, PieceCode piece) { return withMoveValue(move, piece); }
constexpr inline PieceCode getKillerPiece(uint32_t killer) { return getMoveKey(killer); }

constexpr inline int isSameMove(Move a, Move b) { return withoutMoveValue(a) == withoutMoveValue(b) ? 1 : 0; }
constexpr inline bool isNullMove(Move move) { return getMoveFrom(move) == getMoveTo(move); }

}  // namespace varnholt::board
