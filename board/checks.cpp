// Checking moves for the quiescence and last-ply mate pickers: direct checks, moves off
// a line that uncover a slider, and castling whose rook lands with check. Built from the
// attack cache; the targets turned into moves leave the cache.
#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/generation.h"

namespace varnholt::board {

// Turns the target sets cached for a node into a list of checking moves sorted by history score.
// The caching capture generation must run first on the same position, as it leaves an entry for
// each piece and the king; pawn pushes are appended here. Each entry is then cut down to the
// squares that give check.
VARNHOLT_POPCOUNT_CLONES void generateChecks(MovePicker& picker, int withCaptures) {
  const Position& position = *picker.position;
  const Color side = position.activeColor;
  const Bitboard occupancy = position.allPieces;
  const Bitboard empty = ~occupancy;
  const Square hashFrom = getMoveFrom(picker.hashMove);
  const Bitboard hashTarget = setMask[getMoveTo(picker.hashMove)];

  const int forward = side == WHITE ? 8 : -8;
  const Bitboard doubleStepRank = side == WHITE ? rankMask[1] : rankMask[6];
  // Pawns one step from promotion are left out, as the capture stage already lists their pushes as
  // promotions.
  Bitboard pawns = position.piecesOfType[PAWN | side] & ~seventhRankMask[side];
  while (pawns) {
    Square square = popHighestSquare(&pawns);
    Bitboard pushes = pawnPushes(square, forward, doubleStepRank, empty);
    if (!pushes) continue;
    if (square == hashFrom) pushes &= ~hashTarget;
    picker.attackCache[picker.attackCacheCount++] = {square, pushes};
  }

  picker.cursor = picker.deferredCount = picker.listCount = 0;
  // Cached sets can hold squares of the side's own men, which this mask removes.
  const Bitboard allowed = withCaptures ? ~position.piecesOfColor[side] : empty;
  const CheckSquares squares = getCheckSquares(position, side);
  const Square enemyKing = squares.king;
  const KillerTargets killers = takenKillerTargets(picker);
  const uint16_t* history = picker.historyTable + historyCountBlock(position);

  for (int i = 0; i < picker.attackCacheCount; ++i) {
    AttackCacheEntry& entry = picker.attackCache[i];
    const Square square = entry.square;
    const Bitboard targets = entry.targets & allowed;
    const int kind = kindOf(position.board[square]);

    Bitboard checking;
    if (squares.discoverers & setMask[square]) {
      // Every step off the line to the slider it uncovers, which stands first beyond it.
      const Bitboard beyond = squaresBehind[square][enemyKing] & occupancy;
      // The nearest man beyond is the slider. With the king on e8 (60), a knight on e4 (28) and a
      // rook on e1 (4), highestSquare gives 4, and any knight move off e2 to e7 gives check.
      const Square slider = square > enemyKing ? lowestSquare(beyond) : highestSquare(beyond);
      checking = targets & ~squaresBetween[enemyKing][slider];
    } else {
      checking = targets & squares.checkingTargets[kind >> 1];
    }
    if (kind == KING) {
      Bitboard castlings = targets & ~getKingAttacks(square);
      while (castlings) {
        Square target = popHighestSquare(&castlings);
        // The rook lands midway: e1 (4) to g1 (6) gives f1 (5). Its line may run through the
        // square the king left, so that is emptied below.
        Square rookSquare = (square + target) / 2;
        if (getRookAttacks(rookSquare, occupancy & ~setMask[square]) & setMask[enemyKing]) checking |= setMask[target];
      }
    }
    if (!checking) continue;

    if (square == hashFrom) checking &= ~hashTarget;
    // Killer squares are dropped before the entry is updated, so they stay in the cache.
    checking &= ~killers.targetsFrom(square);
    entry.targets &= ~checking;
    const uint16_t* counters = history + historyPieceOffset[position.board[square]];
    while (checking) {
      Square target = popHighestSquare(&checking);
      const Move keyed = packMoveWithValue(square, target, 0, counters[target] - HISTORY_KEY_OFFSET);
      picker.listCount = insertByBisection(picker.moveList, picker.listCount, keyed);
    }
  }
}

}  // namespace varnholt::board
