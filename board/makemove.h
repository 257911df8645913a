// Making and unmaking moves on a SearchContext: every derived field of its Position and
// both keys are updated incrementally, the undo data goes to the PlyRecord of the ply
// the move leaves, and the old key to the context's key history. The hot operations
// are inline (board/makemove_inline.h) so that move loops compile them in place.
#pragma once

#include "board/types.h"
#include "search/context.h"

namespace varnholt::board {

// Adds delta to the balance for White, subtracts it for Black.
inline void addPieceSquareDelta(PackedScore delta, Position& position, Color color);

// Saves the undo fields that do not depend on the move (once per node, before the move loop).
inline void saveUndoRecord(SearchContext& context);
inline void saveUndoRecord(const Position& position, PlyRecord& record);
// Make a pseudo-legal move of the side to move (from == to is the null move); the undo
// fields must have been saved at this ply since the position last changed.
// Returns 1 when the move castles out of or through an attacked square, else 0.
inline int makeWhiteMove(SearchContext& context, Move move);
inline int makeBlackMove(SearchContext& context, Move move);
inline int makeMoveBySide(SearchContext& context, Move move);
// makeMoveBySide, keeping the move only when it is legal: one that castles out of or
// through an attacked square or leaves the mover's king attacked is unmade again.
// True when the move stands.
inline bool makeMoveIfLegal(SearchContext& context, Move move);
// Either colour, saving every undo field itself: saveUndoRecord, then makeMoveBySide.
int makeMove(SearchContext& context, Move move);
// Undoes the move made from ply - 1, whichever make made it.
inline void unmakeMove(SearchContext& context);

}  // namespace varnholt::board

#include "board/makemove_inline.h"
