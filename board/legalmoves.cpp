// The sorted list of every legal move of a context's position: a main-plan picker run to
// its end, each move checked by a full legality test.
#include "board/attacks.h"
#include "board/movelist.h"
#include "board/movepicker.h"
#include "search/context.h"

namespace varnholt::board {

void generateLegalMoveList(SearchContext& context, MovePicker& list) {
  Position& position = context.position;
  initPlainMoveList(list, position);

  // Slots 2 and 3 (the killers of two plies up) stay and may still order the list.
  uint32_t* killers = context.plyRecords[context.ply].killers;
  killers[0] = killers[1] = NO_MOVE;

  MovePicker picker;
  initMovePicker(picker, position, killers, context.historyTable, NO_MOVE, 0);
  for (Move move = getNextMove(picker); move != NO_MOVE; move = getNextMove(picker))
    if (isLegalMove(position, move)) list.moveList[list.listCount++] = move;

  sortMoveList(list);
}

}  // namespace varnholt::board
