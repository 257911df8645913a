// Steps that the alpha-beta and quiescence nodes share: counting a node with the
// periodic clock and stop poll, the repetition test against the key history, the
// mate-distance window and the check squares of the node.
#pragma once

#include "board/move.h"
#include "search/context.h"
#include "search/margins.h"
#include "search/predicates.h"

namespace varnholt::search {

inline bool hasBestRootMove(const SearchContext& context) { return !board::isSameMove(context.bestMove, NO_MOVE); }

// The one rule for what an interrupted iteration counts for. From the second iteration
// on a stop ends the iteration at once: every node returns 0 and the root drops the move
// it was searching and publishes no new best move. The first iteration is cut short
// only once its first root move has a value (so that every search ends with a best
// move); until then it runs on and its results stand. Stopping later iterations alone
// would leave a position whose first iteration explodes unable to answer "stop".
inline bool isStopped(const SearchContext& context) {
  return loadRelaxed(context.state) != STATE_RUNNING && (context.iteration > 1 || hasBestRootMove(context));
}

// Counts the node, runs the time check every TIME_CHECK_INTERVAL nodes and, in a timed
// search, the hard-limit check every DEADLINE_POLL_INTERVAL nodes, and turns a stop
// request into a stop once the root has a best move. True when the node must return
// at once.
inline bool countNodeAndPollStop(SearchContext& context) {
  uint64_t nodes = context.nodeCount + 1;
  storeRelaxed(context.nodeCount, nodes);
  if (nodes % DEADLINE_POLL_INTERVAL == 0) {
    if (nodes % TIME_CHECK_INTERVAL == 0) {
      checkTimeAndReport(context);
    } else if (context.limitMs != 0) {
      checkHardLimit(context, getTimestampMs());
    }
  }
  if (loadRelaxed(context.stopRequest) && hasBestRootMove(context)) storeRelaxed(context.state, STATE_STOP);
  return isStopped(context);
}

// The position occurred 4, 6, 8, ... plies back, as far as the half-move clock reaches
// and never before the first key of the history (the mate search meets clocks above 100).
inline bool isRepetition(const SearchContext& context) {
  const Position& position = context.position;
  int last = context.ply + GAME_HISTORY_KEYS - position.halfMoveClock;
  if (last < 0) last = 0;
  for (int index = context.ply + GAME_HISTORY_KEYS - 4; index >= last; index -= 2) {
    if (context.keyHistory[index] == position.hashValue) return true;
  }
  return false;
}

// The mate-distance window: at this ply no score beats a mate given now or is worse
// than being mated now. True, with the cut value, when the window closes.
inline bool narrowToMateDistance(int ply, bool inCheck, int& alpha, int& beta, int& cut) {
  if (alpha < ply - MATE_VALUE && !inCheck) {
    alpha = ply - MATE_VALUE;
    if (alpha >= beta) return cut = alpha, true;
  }
  if (beta > MATE_VALUE + 1 - ply) {
    beta = MATE_VALUE + 1 - ply;
    if (beta <= alpha) return cut = beta, true;
  }
  return false;
}

// The check squares of the side to move at one node, found when a move first asks.
class NodeCheckSquares {
 public:
  explicit NodeCheckSquares(const Position& position) : position_(position) {}
  const board::CheckSquares& get() {
    if (!found_) {
      squares_ = board::getCheckSquares(position_, position_.activeColor);
      found_ = true;
    }
    return squares_;
  }

 private:
  const Position& position_;
  board::CheckSquares squares_;
  bool found_ = false;
};

inline int drawScoreOf(const SearchContext& context) { return context.drawScore[context.position.activeColor]; }

}  // namespace varnholt::search
