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

// By insertion: the lists are short and the searches allocate nothing.
void sortMoveList(MovePicker& list) {
  Move* moves = list.moveList;
  for (int i = 1; i < list.listCount; ++i) {
    Move entry = moves[i];
    int j = i;
    while (j > 0 && compareMovesByScore(moves[j - 1], entry) > 0) {
      moves[j] = moves[j - 1];
      --j;
    }
    moves[j] = entry;
  }
}

}  // namespace varnholt::board
