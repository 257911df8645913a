/*
 * Searches a keyed list linearly and compares moves by key.
 */
#include "board/movelist.h"

#include "board/move.h"

namespace varnholt::board {

int isMoveInList(const MovePicker& list, Move move) {
  for (int i = 0; i < list.listCount; ++i)
    if (isSameMove(list.moveList[i], move)) return 1;
  return 0;
}

// Keys are 16-bit, so the difference cannot overflow.
int compareMovesByScore(Move a, Move b) { return getMoveKey(b) - getMoveKey(a); }

}  // namespace varnholt::board
