// Small inline helpers that the move generators share: pawn pushes,
// the targets of killers already handed out, and the chunk-order square walk.
// Private to the generator files; nothing here keeps state.
#pragma once

#include <bit>

#include "board/bitboard.h"
#include "board/move.h"
#include "board/movelist.h"
#include "board/position.h"

namespace varnholt::board {

// The square in front when empty and, from the pawn's second rank, the one beyond too.
inline Bitboard pawnPushes(Square square, int forward, Bitboard doubleStepRank, Bitboard empty) {
  Bitboard pushes = setMask[square + forward] & empty;
  if (pushes && (setMask[square] & doubleStepRank)) pushes |= setMask[square + 2 * forward] & empty;
  return pushes;
}

// The killers the killer stage handed out, so the later stages leave them out.
struct KillerTargets {
  int count = 0;
  Bitboard origins = 0;
  Square from[4];
  Bitboard to[4];

  Bitboard targetsFrom(Square square) const {
    Bitboard targets = 0;
    if (!(origins & setMask[square])) return targets;
    for (int i = 0; i < count; ++i)
      if (from[i] == square) targets |= to[i];
    return targets;
  }
};

inline KillerTargets takenKillerTargets(const MovePicker& picker) {
  KillerTargets killers;
  for (int slot = 0; slot < 4; ++slot) {
    if (!picker.killerTaken[slot]) continue;
    killers.from[killers.count] = getMoveFrom(picker.killerSlots[slot]);
    killers.origins |= setMask[killers.from[killers.count]];
    killers.to[killers.count] = setMask[getMoveTo(picker.killerSlots[slot])];
    ++killers.count;
  }
  return killers;
}

// Visits a1-h2, a3-h4, a5-h6, a7-h8 in that order, each group from its highest square
// down: the order of concatenated 16-bit square lists, without their 5 MiB of table.
// With the bits of each group reversed, that order is plain lowest-first, walked by one
// loop with no branch at the group ends.
template <typename Visit>
inline void forEachInChunkOrder(Bitboard set, Visit&& visit) {
  set = ((set >> 1) & 0x5555555555555555ull) | ((set & 0x5555555555555555ull) << 1);
  set = ((set >> 2) & 0x3333333333333333ull) | ((set & 0x3333333333333333ull) << 2);
  set = ((set >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((set & 0x0F0F0F0F0F0F0F0Full) << 4);
  set = ((set >> 8) & 0x00FF00FF00FF00FFull) | ((set & 0x00FF00FF00FF00FFull) << 8);
  for (; set; set &= set - 1) visit(std::countr_zero(set) ^ 15);
}

}  // namespace varnholt::board
