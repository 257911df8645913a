// The Move word: from in bits 0-5, to in 6-11, promotion (White code) in 12-15 and a
// signed 16-bit key or value in 16-31. Two moves are the same when the low 16 bits agree.
#pragma once

#include "board/types.h"

namespace varnholt::board {

constexpr inline Move packMove(Square from, Square to, int promotion) {
  return static_cast<Move>(from) | static_cast<Move>(to) << 6 | static_cast<Move>(promotion) << 12;
}
constexpr inline Move packMoveWithValue(Square from, Square to, int promotion, int value) {
  return packMove(from, to, promotion) | static_cast<Move>(static_cast<uint32_t>(value) << 16);
}
constexpr inline Square getMoveFrom(Move move) { return static_cast<Square>(move & 63); }
constexpr inline Square getMoveTo(Move move) { return static_cast<Square>((move >> 6) & 63); }
constexpr inline int getMovePromotion(Move move) { return static_cast<int>((move >> 12) & 15); }
// The high half as an unsigned number; callers read it as a signed 16-bit value.
constexpr inline uint32_t getMoveValue(Move move) { return move >> 16; }
constexpr inline int getMoveKey(Move move) { return static_cast<int16_t>(move >> 16); }
inline void setMoveScore(Move* entry, int value) {
  *entry = (*entry & 0xFFFFu) | static_cast<Move>(static_cast<uint32_t>(value) << 16);
}
constexpr inline int isSameMove(Move a, Move b) { return (a & 0xFFFFu) == (b & 0xFFFFu) ? 1 : 0; }
constexpr inline Move identityMove(Move move) { return move; }
constexpr inline bool isNullMove(Move move) { return getMoveFrom(move) == getMoveTo(move); }

}  // namespace varnholt::board
