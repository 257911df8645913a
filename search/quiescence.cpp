// The quiescence search: stand pat on the static evaluation, then captures (and quiet
// checks at its first ply) until the position is quiet; every evasion when in check.
#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movepicker.h"
#include "board/position.h"
#include "evaluation/evaluation.h"
#include "search/margins.h"
#include "search/nodeshared.h"
#include "search/predicates.h"
#include "search/search.h"

namespace varnholt::search {

using namespace board;

namespace {

// Captures that may matter although the material they win cannot reach alpha.
inline bool isDeltaException(Move move, PieceCode mover, PieceCode captured) {
  if (kindOf(captured) == QUEEN || getMovePromotion(move) == QUEEN) return true;
  if (kindOf(mover) != PAWN) return false;
  // Rank indices start at 0, so a white pawn reaching index 6, or a black one reaching 1, stands
  // one step from promotion.
  return rankOf(getMoveTo(move)) == (colorOf(mover) == WHITE ? 6 : 1);
}

}  // namespace

int quiescenceSearch(SearchContext& context, int alpha, int beta, int ply, int quiescenceDepth, bool pvNode,
                     PvLine* pvOut) {
  Position& position = context.position;
  PlyRecord& record = context.plyRecords[ply];
  const bool collectPv = context.eventCallback != nullptr;

  pvOut->length = 0;
  PvLine childPv;
  childPv.length = 0;
  int32_t threatMargin = 0;
  // The parent must have stored givesCheck for its move before the call, so ply is at least 1
  // here.
  const bool inCheck = context.plyRecords[ply - 1].givesCheck != 0;
  // Sibling nodes share this record; a flag left set would hand this node another position's
  // evaluation.
  record.evalValid = 0;

  // This 0 is no score: callers test isStopped before they use the value.
  if (countNodeAndPollStop(context)) return 0;

  if (position.halfMoveClock > 100 || isRepetition(context)) return drawScoreOf(context);

  int standPat = NO_VALUE;
  int bestValue = NO_VALUE;
  if (!inCheck) {
    standPat = evaluation::evaluateThroughCache(position, context.evalCache, context.pawnCache, context.shelterCache,
                                                threatMargin);
    record.evalValue = standPat;
    record.evalValid = 1;
    if (standPat > alpha) {
      alpha = standPat;
      if (standPat >= beta) return standPat;
    }
    bestValue = standPat;
  }
  if (ply >= MAX_SEARCH_PLY) return getCachedStaticEval(context, ply);

  if (int cut; narrowToMateDistance(ply, inCheck, alpha, beta, cut)) return cut;

  MovePicker picker;
  initQuiescenceMovePicker(picker, position, record.killers, context.historyTable, quiescenceDepth, inCheck ? 1 : 0);
  saveUndoRecord(context);

  // Evasions cost no depth: at depth 0 a capture leads to -2, while a node in check passes 0 on.
  const int childDepth = inCheck ? quiescenceDepth : quiescenceDepth - 2;
  const bool deltaPruning = !pvNode && !inCheck;
  // In check standPat is still NO_VALUE and this sum means nothing; deltaPruning is false then, so
  // it stays unread.
  const int deltaBase = standPat + threatMargin + DELTA_MARGIN;
  NodeCheckSquares checkSquares(position);
  for (Move move = getNextMove(picker); move != NO_MOVE; move = getNextMove(picker)) {
    if (deltaPruning) {
      Square to = getMoveTo(move);
      PieceCode mover = position.board[getMoveFrom(move)];
      PieceCode captured = position.board[to];
      int reach = deltaBase + pieceValue[captured];
      if (reach < alpha && !isDeltaException(move, mover, captured)) {
        // The en-passant target square is empty, so the captured pawn is missing from reach until
        // here.
        if (kindOf(mover) == PAWN && to == position.enPassantSquare) reach += pieceValue[PAWN];
        if (reach < alpha && !moveGivesCheck(position, checkSquares.get(), move)) {
          // A skipped move still counts with its optimistic value, which keeps the fail-soft
          // result an upper bound. With deltaBase -200, a victim worth 100 and alpha 50, reach is
          // -100, and bestValue rises to -100 if it was lower.
          if (reach > bestValue) bestValue = reach;
          continue;
        }
      }
    }

    if (!makeMoveIfLegal(context, move)) continue;
    evaluation::prefetchEvalEntry(position, context.evalCache);
    // Set after the move is made and before the recursion, because the child reads it as its own
    // inCheck.
    record.givesCheck = isSideToMoveInCheck(position);
    int value = -quiescenceSearch(context, -beta, -alpha, ply + 1, childDepth, pvNode, &childPv);
    unmakeMove(context);

    if (isStopped(context)) return 0;
    if (value > bestValue) {
      bestValue = value;
      if (collectPv) prependMoveToPv(childPv, *pvOut, move);
      if (value > alpha) {
        alpha = value;
        if (value >= beta) return value;
      }
    }
  }
  // NO_VALUE survives only in check with no legal evasion, which is mate. At ply 3 the result is 3
  // - MATE_VALUE, so a later mate scores better for the side being mated.
  return bestValue == NO_VALUE ? ply - MATE_VALUE : bestValue;
}

}  // namespace varnholt::search
