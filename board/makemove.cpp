/*
 * Wraps the inline operations in an out-of-line call for callers outside the hot loops.
 */
#include "board/makemove.h"

namespace varnholt::board {

int makeMove(SearchContext& context, Move move) {
  saveUndoRecord(context);
  return makeMoveBySide(context, move);
}

}  // namespace varnholt::board
