// The keyed move list shared by the move picker, root lists, mate-search lists,
// solution lists and legal-move lists. A plain list uses only moveList and listCount.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"

namespace varnholt {

struct AttackCacheEntry {
  int32_t square;
  Bitboard targets;
};

struct MovePicker {
  Position* position;  // only read; the exchange test changes it briefly and restores it
  uint32_t* killerSlots;  // the node's four PlyRecord killers, or null
  Move hashMove;
  Move moveList[MAX_MOVES];
  Move deferredList[MAX_MOVES];
  uint8_t killerTaken[4];
  AttackCacheEntry attackCache[16];
  int32_t listCount;
  int32_t deferredCount;
  int32_t cursor;
  int32_t stageIndex;
  int32_t attackCacheCount;
  const uint16_t* historyTable;  // the thread's history counters, or null
};

using MoveList = MovePicker;

}  // namespace varnholt

namespace varnholt::board {

// 1 when one of the list's moves has the same low 16 bits as move.
int isMoveInList(const MovePicker& list, Move move);
// key(b) - key(a), keys read as signed 16-bit: sorts by descending key.
int compareMovesByScore(Move a, Move b);
// Sorts the list's listCount moves by compareMovesByScore; equal keys keep their order.
void sortMoveList(MovePicker& list);

}  // namespace varnholt::board
