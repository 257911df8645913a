// Quiet moves of the main plan, keyed by the thread's history counters, built from the
// attack cache of the capture stage plus the pawns' pushes.
#include <algorithm>

#include "board/bitboard.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/generation.h"

namespace varnholt::board {

// Appends to the attack cache without clearing it, so the entries already there must belong to
// this same position.
VARNHOLT_POPCOUNT_CLONES void generateQuietMoves(MovePicker& picker) {
  const Position& position = *picker.position;
  const Color side = position.activeColor;
  const Bitboard empty = ~position.allPieces;
  const Square hashFrom = getMoveFrom(picker.hashMove);
  const Bitboard hashTarget = setMask[getMoveTo(picker.hashMove)];

  const int forward = side == WHITE ? 8 : -8;
  const Bitboard doubleStepRank = side == WHITE ? rankMask[1] : rankMask[6];
  Bitboard pawns = position.piecesOfType[PAWN | side] & ~seventhRankMask[side];
  // Shifting the empty squares back one rank keeps only pawns with a free square ahead: e2 (12)
  // stays when e3 (20) is empty.
  pawns &= side == WHITE ? empty >> 8 : empty << 8;
  while (pawns) {
    Square square = popHighestSquare(&pawns);
    Bitboard pushes = pawnPushes(square, forward, doubleStepRank, empty);
    // The loop below does not test for the hash move, so a hash push left in here would enter the
    // list.
    if (square == hashFrom) pushes &= ~hashTarget;
    picker.attackCache[picker.attackCacheCount++] = {square, pushes};
  }

  picker.cursor = 0;
  const KillerTargets killers = takenKillerTargets(picker);
  const uint16_t* history = picker.historyTable + historyCountBlock(position);
  Move* list = picker.moveList;
  int count = 0;
  for (int i = 0; i < picker.attackCacheCount; ++i) {
    const Square square = picker.attackCache[i].square;
    // Cached attack sets may include occupied squares; masking with empty drops captures.
    Bitboard targets = picker.attackCache[i].targets & empty;
    targets &= ~killers.targetsFrom(square);
    if (!targets) continue;
    const uint16_t* counters = history + historyPieceOffset[position.board[square]];
    // Each move is inserted in its sorted place, so the list needs no separate sort afterwards,
    // and count carries its growing length from one piece to the next.
    forEachInChunkOrder(targets, [&](Square target) {
      count = insertByBisection(list, count, packMoveWithValue(square, target, 0, counters[target] - HISTORY_KEY_OFFSET));
    });
  }
  picker.listCount = count;
}

}  // namespace varnholt::board
