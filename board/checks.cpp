// Checking moves for the quiescence and last-ply mate pickers: direct checks, moves off
// a line that uncover a slider, and castling whose rook lands with check. Built from the
// attack cache; the targets turned into moves leave the cache.
#include "board/bitboard.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/generation.h"

namespace varnholt::board {

namespace {

// The own rook or queen (rookLine) or bishop or queen that stands first behind square
// as seen from the enemy king, or -1.
Square discoveringSlider(const Position& position, Square square, Square enemyKing, bool rookLine, Color side) {
  Bitboard beyond = squaresBehind[square][enemyKing] & position.piecesOfColor[side];
  beyond &= rookLine ? getRookAttacks(square, position.allPieces) : getBishopAttacks(square, position.allPieces);
  if (!beyond) return NO_SQUARE;
  Square slider = highestSquare(beyond);
  int kind = kindOf(position.board[slider]);
  if (kind == QUEEN || kind == (rookLine ? ROOK : BISHOP)) return slider;
  return NO_SQUARE;
}

}  // namespace

VARNHOLT_POPCOUNT_CLONES void generateChecks(MovePicker& picker, int withCaptures) {
  const Position& position = *picker.position;
  const Color side = position.activeColor;
  const Bitboard occupancy = position.allPieces;
  const Bitboard empty = ~occupancy;
  const Square hashFrom = getMoveFrom(picker.hashMove);
  const Bitboard hashTarget = setMask[getMoveTo(picker.hashMove)];

  const int forward = side == WHITE ? 8 : -8;
  const Bitboard doubleStepRank = side == WHITE ? rankMask[1] : rankMask[6];
  Bitboard pawns = position.piecesOfType[PAWN | side] & ~seventhRankMask[side];
  while (pawns) {
    Square square = popHighestSquare(&pawns);
    Bitboard pushes = pawnPushes(square, forward, doubleStepRank, empty);
    if (!pushes) continue;
    if (square == hashFrom) pushes &= ~hashTarget;
    picker.attackCache[picker.attackCacheCount++] = {square, pushes};
  }

  picker.cursor = picker.deferredCount = picker.listCount = 0;
  const Bitboard allowed = withCaptures ? ~position.piecesOfColor[side] : empty;
  const Square enemyKing = position.kingSquare[otherColor(side)];
  const Bitboard rookLines = getRookAttacks(enemyKing, occupancy);
  const Bitboard bishopLines = getBishopAttacks(enemyKing, occupancy);
  const Bitboard knightChecks = getKnightAttacks(enemyKing);
  const Bitboard pawnChecks = pieceAttacks[PAWN | otherColor(side)][enemyKing];
  const KillerTargets killers = takenKillerTargets(picker);
  const uint16_t* history = picker.historyTable + historyCountBlock(position);

  for (int i = 0; i < picker.attackCacheCount; ++i) {
    AttackCacheEntry& entry = picker.attackCache[i];
    const Square square = entry.square;
    const Bitboard targets = entry.targets & allowed;
    const int kind = kindOf(position.board[square]);

    Square slider = NO_SQUARE;
    if (rookLines & setMask[square])
      slider = discoveringSlider(position, square, enemyKing, true, side);
    else if (bishopLines & setMask[square])
      slider = discoveringSlider(position, square, enemyKing, false, side);

    Bitboard checking = 0;
    if (slider != NO_SQUARE) {
      checking = targets & ~squaresBetween[enemyKing][slider];
    } else {
      switch (kind) {
        case ROOK: checking = targets & rookLines; break;
        case BISHOP: checking = targets & bishopLines; break;
        case QUEEN: checking = targets & (rookLines | bishopLines); break;
        case KNIGHT: checking = targets & knightChecks; break;
        case PAWN: checking = targets & pawnChecks; break;
        default: break;
      }
    }
    if (kind == KING) {
      Bitboard castlings = targets & ~getKingAttacks(square);
      while (castlings) {
        Square target = popHighestSquare(&castlings);
        Square rookSquare = (square + target) / 2;
        if (getRookAttacks(rookSquare, occupancy & ~setMask[square]) & setMask[enemyKing]) checking |= setMask[target];
      }
    }
    if (!checking) continue;

    if (square == hashFrom) checking &= ~hashTarget;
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
