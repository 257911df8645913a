// Check evasions: king steps to unattacked squares and, against a single checker, its
// capture (en passant included) or a block of its line. Pinned men are not filtered;
// the searches test the own king after each make.
#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/move.h"
#include "board/movegen.h"
#include "board/generation.h"

namespace varnholt::board {

namespace {

// Fills the move list of a side in check in one pass, giving each move a score as it is written
// and sorting only at the end. Scores come from victim and attacker ranks or from history, and a
// move that the static exchange test finds losing is pushed down by a penalty. That test changes
// the picker's position while it runs and restores it.
constexpr int HASH_EVASION_KEY = 32000;
constexpr int LOSING_PENALTY = 28000;
constexpr int LOSING_PROMOTION_PENALTY = 32000;

}  // namespace

// The square must be empty, since pawn pushes are counted without checking that. The king may be
// in the result, so a caller looking for blockers has to mask it out.
Bitboard piecesReachingSquare(const Position& position, Square square, Color color) {
  const Bitboard* type = position.piecesOfType;
  const Bitboard occupancy = position.allPieces;
  const Bitboard pawns = type[PAWN | color];
  // Pawns reach a square by pushing, not by capturing.
  Bitboard men = getAttackers(position, square, color, occupancy) & ~pawns;
  if (color == WHITE) {
    if (square >= 8) {
      // A double step needs the square between empty. For e4 (28) with e3 (20) empty the pawn can
      // only come from e2 (12); otherwise only a pawn on e3 itself can reach it.
      if (rankOf(square) == 3 && !(occupancy & setMask[square - 8]))
        men |= pawns & setMask[square - 16];
      else
        men |= pawns & setMask[square - 8];
    }
  } else if (square < 56) {
    if (rankOf(square) == 4 && !(occupancy & setMask[square + 8]))
      men |= pawns & setMask[square + 16];
    else
      men |= pawns & setMask[square + 8];
  }
  return men;
}

VARNHOLT_POPCOUNT_CLONES void generateEvasions(MovePicker& picker) {
  Position& position = *picker.position;
  picker.cursor = picker.deferredCount = picker.listCount = 0;
  const Color side = position.activeColor, enemy = otherColor(side);
  const Square king = position.kingSquare[side];
  const Bitboard occupancy = position.allPieces;
  const Bitboard* type = position.piecesOfType;
  const int32_t* board = position.board;
  Move* list = picker.moveList;
  // A reference, so every append also updates the picker's own count.
  int32_t& count = picker.listCount;

  const Bitboard checkers = getAttackers(position, king, enemy, occupancy);

  // The king leaves the occupancy, so it cannot step back along a checking line.
  Bitboard steps = getKingAttacks(king) & ~position.piecesOfColor[side];
  const Bitboard withoutKing = occupancy & ~setMask[king];
  while (steps) {
    Square target = popHighestSquare(&steps);
    if (isAttackedBy(position, target, enemy, withoutKing)) continue;
    Move move = packMoveWithValue(king, target, 0, 0);
    // Own men were masked out of the steps, so a man on the target is an enemy and the step is a
    // capture.
    int key = board[target] ? 6 * captureRank[board[target]] - 6 : getHistoryOrderValue(position, picker, move);
    list[count++] = packMoveWithValue(king, target, 0, key);
  }

  // Clearing the lowest bit leaves something only when two men give check, and then no capture or
  // block answers both, so the king steps stand alone.
  if (checkers && !(checkers & (checkers - 1))) {
    const Square checker = highestSquare(checkers);
    const int checkerKind = kindOf(board[checker]);
    const int checkerRank = 6 * captureRank[board[checker]];
    // This is the rank a pawn promotes from, so it is tested against the origin square, not the
    // target.
    const Bitboard promotionRank = seventhRankMask[side];

    // The king's own captures are among its steps above.
    Bitboard capturers = getAttackers(position, checker, side, occupancy) & ~type[KING | side];
    while (capturers) {
      Square from = popHighestSquare(&capturers);
      if (kindOf(board[from]) == PAWN && (setMask[from] & promotionRank)) {
        for (int promotion : {QUEEN, ROOK, BISHOP, KNIGHT})
          list[count++] = packMoveWithValue(from, checker, promotion, promotionBonus[promotion] + checkerRank);
        continue;
      }
      int key = checkerRank - captureRank[board[from]];
      // A capturer worth no more than the checker cannot lose material even if it is retaken, so
      // the exchange is run only for a dearer one.
      if (pieceValue[board[from]] > pieceValue[board[checker]] &&
          !isStaticExchangeNonNegative(position, packMoveWithValue(from, checker, 0, 0)))
        key -= LOSING_PENALTY;
      list[count++] = packMoveWithValue(from, checker, 0, key);
    }

    const Square passed = position.enPassantSquare;
    if (passed != NO_SQUARE && checkerKind == PAWN) {
      // Looks backwards from the passed square: an enemy pawn on e6 would attack d5 and f5, which
      // are the squares a white pawn takes from.
      Bitboard takers = pieceAttacks[PAWN | enemy][passed] & type[PAWN | side];
      while (takers) {
        Square from = popHighestSquare(&takers);
        list[count++] = packMoveWithValue(from, passed, 0, pieceValue[PAWN]);
      }
    } else if (checkerKind == ROOK || checkerKind == BISHOP || checkerKind == QUEEN) {
      // Empty when the checker stands next to the king, so no block is generated then.
      Bitboard between = squaresBetween[checker][king];
      while (between) {
        Square square = popHighestSquare(&between);
        Bitboard blockers = piecesReachingSquare(position, square, side) & ~setMask[king];
        while (blockers) {
          Square from = popHighestSquare(&blockers);
          if (kindOf(board[from]) == PAWN && (setMask[from] & promotionRank)) {
            int queenKey = getCaptureOrderValue(board, square, QUEEN);
            // Only the queen promotion is tested by exchange; the other three keep their plain
            // order value.
            if (!isStaticExchangeNonNegative(position, packMoveWithValue(from, square, QUEEN, 0)))
              queenKey -= LOSING_PROMOTION_PENALTY;
            list[count++] = packMoveWithValue(from, square, QUEEN, queenKey);
            for (int promotion : {ROOK, BISHOP, KNIGHT})
              list[count++] = packMoveWithValue(from, square, promotion, getCaptureOrderValue(board, square, promotion));
            continue;
          }
          Move move = packMoveWithValue(from, square, 0, 0);
          // Losing blocks rank among themselves by the man used: capture ranks of 1 and 5 would
          // give -28001 and -28005, so the lower rank is tried first.
          int key = isStaticExchangeNonNegative(position, move) ? getHistoryOrderValue(position, picker, move)
                                                                 : -LOSING_PENALTY - captureRank[board[from]];
          list[count++] = packMoveWithValue(from, square, 0, key);
        }
      }
    }
  }

  // The hash move is only raised if it was generated above, never added, so one that does not fit
  // this position has no effect.
  if (picker.hashMove != NO_MOVE && count > 1) {
    for (int i = 0; i < count; ++i) {
      if (isSameMove(list[i], picker.hashMove)) {
        setMoveScore(&list[i], HASH_EVASION_KEY);
        break;
      }
    }
  }
  sortMoveList(picker);
}

}  // namespace varnholt::board
