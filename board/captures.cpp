// Captures and promotions of the side to move, keyed most valuable victim first, least
// valuable attacker second; the caching variant keeps each piece's target set for the
// quiet and check stages of the same node.
#include "board/bitboard.h"
#include "board/move.h"
#include "board/movegen.h"

namespace varnholt::board {

// Fills a MovePicker in one pass over promoting pawns, other pawns, pieces and the king, in that
// order. Captures and queen promotions go into moveList at their sorted place, while the lesser
// promotions collect unsorted in deferredList; the hash move is left out of both. The two tables
// supply the sort keys and must hold their values before the first generation, since they start
// zeroed and all keys would tie.
int32_t captureRank[16];
int32_t promotionBonus[16];

namespace {

void removeFromDeferred(MovePicker& picker, Move move) {
  for (int i = 0; i < picker.deferredCount; ++i) {
    if (isSameMove(picker.deferredList[i], move)) {
      for (int j = i + 1; j < picker.deferredCount; ++j) picker.deferredList[j - 1] = picker.deferredList[j];
      --picker.deferredCount;
      return;
    }
  }
}

// The squares from which a pawn of color attacks a square of targets.
inline Bitboard pawnsAttackingAny(Bitboard targets, Color color) {
  return color == WHITE ? ((targets >> 7) & notFileAMask) | ((targets >> 9) & notFileHMask)
                        : ((targets << 9) & notFileAMask) | ((targets << 7) & notFileHMask);
}

template <bool Caching>
void generate(MovePicker& picker) {
  const Position& position = *picker.position;
  picker.cursor = picker.deferredCount = picker.listCount = 0;
  const Color side = position.activeColor;
  const Bitboard occupancy = position.allPieces;
  const Bitboard enemies = position.piecesOfColor[otherColor(side)];
  Bitboard pawnTargets = enemies;
  if (position.enPassantSquare != NO_SQUARE) pawnTargets |= setMask[position.enPassantSquare];
  // NO_MOVE runs a1-b4, which no man can play, so it excludes nothing. The plain
  // variant serves only the quiescence plan, which has no hash move.
  const Square hashFrom = getMoveFrom(picker.hashMove);
  const Bitboard hashTarget = setMask[getMoveTo(picker.hashMove)];
  const int pawnCode = PAWN | side;
  const int forward = side == WHITE ? 8 : -8;
  const Bitboard pawns = position.piecesOfType[pawnCode];

  Bitboard promoting = pawns & seventhRankMask[side];
  while (promoting) {
    Square square = popHighestSquare(&promoting);
    Bitboard targets = (pawnTargets & pieceAttacks[pawnCode][square]) | (setMask[square + forward] & ~occupancy);
    if (targets) addPromotions(picker, square, targets);
    if (Caching && square == hashFrom) {
      removeMoveFromList(picker, picker.hashMove);
      removeFromDeferred(picker, picker.hashMove);
    }
  }

  // Only the pawns that attack a target, found for all of them at once.
  Bitboard capturing = pawns & ~seventhRankMask[side] & pawnsAttackingAny(pawnTargets, side);
  while (capturing) {
    Square square = popHighestSquare(&capturing);
    Bitboard targets = pawnTargets & pieceAttacks[pawnCode][square];
    if (!targets) continue;
    if (Caching && square == hashFrom) targets &= ~hashTarget;
    addCaptures(picker, position, square, targets);
  }

  // Kind by kind, each kind with its own look-up in place of a branch on the man:
  // captures of equal key come from men of one kind, met in square order as before, so
  // the list is the same. The cache keeps the square order over all the men, which the
  // quiet and check stages read: each man's slot counts the men above it.
  const Square kingSquare = position.kingSquare[side];
  const Bitboard pieces = position.piecesOfColor[side] & ~pawns & ~setMask[kingSquare];
  const int cacheBase = picker.attackCacheCount;
  auto takeWith = [&](PieceCode kind, auto attacks) {
    for (Bitboard men = position.piecesOfType[kind | side]; men;) {
      Square square = popHighestSquare(&men);
      Bitboard targets = attacks(square);
      if constexpr (Caching) {
        if (square == hashFrom) targets &= ~hashTarget;
        const Bitboard above = pieces & (0 - (setMask[square] << 1));
        picker.attackCache[cacheBase + countBits(above)] = {square, targets};
      }
      targets &= enemies;
      if (targets) addCaptures(picker, position, square, targets);
    }
  };
  takeWith(KNIGHT, [](Square square) { return getKnightAttacks(square); });
  takeWith(BISHOP, [&](Square square) { return getBishopAttacks(square, occupancy); });
  takeWith(ROOK, [&](Square square) { return getRookAttacks(square, occupancy); });
  takeWith(QUEEN, [&](Square square) { return getQueenAttacks(square, occupancy); });
  if constexpr (Caching) picker.attackCacheCount += countBits(pieces);

  Bitboard kingTargets = getKingAttacks(kingSquare);
  if constexpr (Caching) {
    if (position.castlingRights & castlingRightsOfColor[side]) {
      unsigned backRank = side == WHITE ? static_cast<unsigned>(occupancy & 0xFF) : static_cast<unsigned>(occupancy >> 56);
      kingTargets |= castlingTargets[side][position.castlingRights][backRank];
    }
    if (kingSquare == hashFrom) kingTargets &= ~hashTarget;
    picker.attackCache[picker.attackCacheCount++] = {kingSquare, kingTargets};
  }
  if (kingTargets & enemies) addCaptures(picker, position, kingSquare, kingTargets & enemies);
}

}  // namespace

VARNHOLT_POPCOUNT_CLONES void generateCapturesAndAttacks(MovePicker& picker) { generate<true>(picker); }

VARNHOLT_POPCOUNT_CLONES void generateCaptures(MovePicker& picker) { generate<false>(picker); }

void addCaptures(MovePicker& picker, const Position& position, Square origin, Bitboard targets) {
  const int moverRank = captureRank[position.board[origin]];
  while (targets) {
    Square target = popHighestSquare(&targets);
    int key = static_cast<int16_t>(6 * captureRank[position.board[target]] - moverRank);
    picker.listCount = insertByScan(picker.moveList, picker.listCount, packMoveWithValue(origin, target, 0, key));
  }
}

void addPromotions(MovePicker& picker, Square origin, Bitboard targets) {
  const int32_t* board = picker.position->board;
  while (targets) {
    Square target = popHighestSquare(&targets);
    int victim = 6 * captureRank[board[target]];
    picker.listCount =
        insertByBisection(picker.moveList, picker.listCount, packMoveWithValue(origin, target, QUEEN, promotionBonus[QUEEN] + victim));
    Move* deferred = picker.deferredList + picker.deferredCount;
    deferred[0] = packMoveWithValue(origin, target, ROOK, promotionBonus[ROOK] + victim);
    deferred[1] = packMoveWithValue(origin, target, BISHOP, promotionBonus[BISHOP] + victim);
    deferred[2] = packMoveWithValue(origin, target, KNIGHT, promotionBonus[KNIGHT] + victim);
    picker.deferredCount += 3;
  }
}

// Shifts the tail down, because swapping in the last move would break the sorted order. A move
// that is not listed changes nothing.
void removeMoveFromList(MovePicker& picker, Move move) {
  for (int i = 0; i < picker.listCount; ++i) {
    if (isSameMove(picker.moveList[i], move)) {
      for (int j = i + 1; j < picker.listCount; ++j) picker.moveList[j - 1] = picker.moveList[j];
      --picker.listCount;
      return;
    }
  }
}

// Gives the same key as addPromotions, so generateEvasions can rank promotions that block a check
// on one scale with the others.
int getCaptureOrderValue(const int32_t board[64], Square square, int promotion) {
  return promotionBonus[promotion] + 6 * captureRank[board[square]];
}

}  // namespace varnholt::board
