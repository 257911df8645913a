// The root driver: iterative deepening over the legal root moves, aspiration windows
// around the previous iteration's value, the easy-move rule and the time decision.
#include <algorithm>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movelist.h"
#include "board/movepicker.h"
#include "evaluation/evaluation.h"
#include "evaluation/kingsafety.h"
#include "evaluation/pawns.h"
#include "search/hashtable.h"
#include "search/margins.h"
#include "search/nodeshared.h"
#include "search/search.h"
#include "search/timedecision.h"

namespace varnholt::search {

using namespace board;

uint8_t newGameFlag = 0;

namespace {

// searchThreadMain stores STATE_RUNNING before the driver starts; without that the deepening would
// end after its first iteration.
inline bool stateIsStop(const SearchContext& context) { return loadRelaxed(context.state) != STATE_RUNNING; }

// prepareSlot gives helper threads a null callback, so only slot 0 reports.
inline void sendEvent(SearchContext& context, int event) {
  if (context.eventCallback != nullptr) context.eventCallback(event, context);
}

// A test job's stopping rules: how many iterations in a row ended with a solution as the
// best move, and the node count when that run began, which the job reports as its cost.
// A game search has no solutions and keeps its own count.
struct SolutionRun {
  const MoveList* solutions;  // null for game searches
  int foundCount;
  uint64_t frozenNodes;
};

// Call it once per iteration. If iterations 3, 4 and 5 all end on a solution, foundCount goes 1,
// 2, 3 and frozenNodes keeps the count from the end of iteration 3. A miss resets the run and
// moves frozenNodes on, so an unsolved job reports its nodes up to the last iteration.
void noteIterationResult(SolutionRun& run, const SearchContext& context) {
  if (run.solutions == nullptr) return;
  if (isMoveInList(*run.solutions, context.bestMove)) {
    if (++run.foundCount == 1) run.frozenNodes = context.nodeCount;
  } else {
    run.foundCount = 0;
    run.frozenNodes = context.nodeCount;
  }
}

// Solved at once by a winning value, or confirmed by a second iteration in a row with a
// fair value or after enough time.
bool isSolutionSettled(const SolutionRun& run, const SearchContext& context, int value) {
  if (run.foundCount >= 1 && value > TEST_SOLVED_VALUE) return true;
  return run.foundCount >= 2 &&
         (value >= TEST_CONFIRMED_VALUE || getTimestampMs() - context.startMs >= TEST_CONFIRM_MS);
}

// The outcome of the iteration just finished, for the budget rule; the values seen so far
// carry over from the last one.
IterationTiming timingAfterIteration(const SearchContext& context, int64_t elapsedMs, const IterationTiming& last) {
  // The value comes from the high half of bestMove, so after an interrupted iteration it is that
  // of the last move published, not of the partial search.
  return {.targetMs = context.targetMs,
          .elapsedMs = elapsedMs,
          .value = getMoveKey(context.bestMove),
          .prevIterationValue = context.prevIterationValue,
          .prevSearchValue = context.prevSearchValue,
          .minSeen = last.minSeen,
          .maxSeen = last.maxSeen,
          .rootMoveCount = context.rootMoveCount,
          .bestMoveChanged = context.bestMoveChanged,
          .easyMove = context.easyMove};
}

// The root move is already made, so the child is at ply 1 with the window negated and swapped.
// Depth counts half plies, hence 2 for the move.
inline int searchChild(SearchContext& context, int alpha, int beta, int depth, bool pvNode, PvLine* childPv) {
  return -searchAlphaBeta(context, -beta, -alpha, 1, depth - 2, pvNode, false, childPv, NO_MOVE);
}

// Searches one root move of iteration > 1 that is not the first to get a value: a null
// window first, then as a principal-variation node, then the aspiration window.
int searchLaterRootMove(SearchContext& context, PvLine* childPv, Move* entry, int alpha, int depth) {
  int value = searchChild(context, alpha, alpha + 1, depth, false, childPv);
  if (value <= alpha) return value;
  // Raised before the costlier searches, so that the time rules can already see that the best move
  // is being challenged.
  storeRelaxed(context.resultUnsettled, uint8_t{1});
  value = searchChild(context, alpha, alpha + 1, depth, true, childPv);
  if (value <= alpha) return value;
  return searchRootAspiration(context, childPv, entry, alpha, depth, value);
}

}  // namespace

// Expects the root move already made on the board. Fail highs are published from inside the loop,
// so the best move may change even before this returns.
int searchRootAspiration(SearchContext& context, PvLine* childPv, Move* rootEntry, int alpha, int depth, int centre) {
  int low = std::max(centre - ASPIRATION_HALF_WIDTH, alpha);
  int high = std::min(centre + ASPIRATION_HALF_WIDTH, MATE_VALUE);
  int halfWidth = ASPIRATION_HALF_WIDTH;
  int fails = 0;
  for (;;) {
    int value = searchChild(context, low, high, depth, true, childPv);
    if (hasValueFallen(value, context.prevIterationValue)) storeRelaxed(context.resultUnsettled, uint8_t{1});
    // A move that does not beat alpha gives NO_VALUE instead of its bound, so the root loop
    // neither scores it nor makes it best.
    if (value <= alpha) return NO_VALUE;
    // A fail high is only a lower bound, but it already proves the move better than alpha.
    // Recording it now keeps the move if the search is stopped during the wider search. A value at
    // or below low but above alpha takes neither branch and just moves the window.
    if (value >= high) recordRootBestMove(context, rootEntry, value, childPv);
    else if (value > low) return value;
    ++fails;
    if (fails >= ASPIRATION_MAX_FAILS) {
      // The full window ignores alpha, so a low result is still possible here; the test against
      // alpha above catches it.
      low = -MATE_VALUE;
      high = MATE_VALUE;
    } else {
      // The half width grows by a fixed step and the window is centred on the latest value. If the
      // width were 10 and the step 20, a failing value of 50 would give 20 to 80, with low never
      // under alpha.
      halfWidth += ASPIRATION_WIDENING;
      low = std::max(value - halfWidth, alpha);
      high = std::min(value + halfWidth, MATE_VALUE);
    }
  }
}

void recordRootBestMove(SearchContext& context, Move* rootEntry, int value, const PvLine* childPv) {
  // After a stop the value comes from a search cut short and must not replace a sound best move.
  if (isStopped(context)) return;
  setMoveScore(rootEntry, value);
  context.pvValue = value;
  if (context.eventCallback != nullptr) prependMoveToPv(*childPv, context.pv, *rootEntry);
  context.bestMove = withMoveValue(*rootEntry, value);
  // From iteration 5 on, a move other than the first in the list taking over shows that the choice
  // was not easy. rootMoveNumber counts from 1.
  if (context.iteration >= 5 && context.rootMoveNumber > 1) {
    context.easyMove = 0;
    context.bestMoveChanged = 1;
  }
  sendEvent(context, EVENT_NEW_BEST_MOVE);
}

uint32_t runIterativeDeepening(SearchContext& context, const MoveList* solutionList) {
  if (loadRelaxed(newGameFlag)) {
    resetHashTable(*context.hashTable);
    evaluation::clearPawnCache(context.pawnCache);
    evaluation::clearShelterCache(context.shelterCache);
    evaluation::clearEvalCache(context.evalCache);
    storeRelaxed(newGameFlag, uint8_t{0});
  }
  clearHistoryTable(context);
  context.startMs = getTimestampMs();
  context.cpuStartMs = getCpuTimeMs();
  context.easyMove = 0;
  context.prevIterationValue = NO_VALUE;
  context.lastCheckMs = context.startMs + 1;
  context.tbHits = 0;
  context.pvLinesPrinted = 0;
  storeRelaxed(context.timeUp, uint8_t{0});

  MoveList rootList;
  generateLegalMoveList(context, rootList);
  saveUndoRecord(context);
  context.rootMoveCount = rootList.listCount;
  // With no legal root move nothing replaces this, and the caller receives NO_MOVE.
  context.bestMove = withMoveValue(NO_MOVE, NO_VALUE);

  IterationTiming timing{};
  // The range starts inverted, holding no value yet.
  timing.minSeen = MATE_VALUE;
  timing.maxSeen = -MATE_VALUE;
  SolutionRun solutionRun{.solutions = solutionList, .foundCount = 0, .frozenNodes = context.nodeCount};
  PvLine childPv;
  childPv.length = 0;

  for (int iteration = 1;; ++iteration) {
    context.bestMoveChanged = 0;
    context.iteration = iteration;
    storeRelaxed(context.resultUnsettled, uint8_t{0});
    context.selDepth = iteration;
    // Default scores lie below every real value and fall with the index: -MATE_VALUE - 1, then
    // -MATE_VALUE - 2 and so on. Moves that never beat the best thus keep their order from the
    // previous iteration when the list is sorted.
    for (int k = 0; k < rootList.listCount; ++k) setMoveScore(&rootList.moveList[k], -MATE_VALUE - 1 - k);

    int32_t threatMargin;
    context.plyRecords[0].evalValue = evaluation::evaluateThroughCache(
        context.position, context.evalCache, context.pawnCache, context.shelterCache, threatMargin);
    context.plyRecords[0].evalValid = 1;

    int best = NO_VALUE;
    int alpha = NO_VALUE;
    context.rootMoveNumber = 1;
    for (int k = 0; k < rootList.listCount; ++k) {
      Move* entry = &rootList.moveList[k];
      context.currentRootMove = *entry;
      makeMoveBySide(context, *entry);
      sendEvent(context, EVENT_CURRENT_MOVE);
      bool givesCheck = isSideToMoveInCheck(context.position);
      context.plyRecords[0].givesCheck = givesCheck ? 1 : 0;
      // In iteration 1 a quiet move gets depth 2, and its child 0, which is the quiescence search.
      // A checking move gets 4, so its child is still searched one full ply.
      int depth = 2 * iteration + (givesCheck ? 2 : 0);

      int value;
      if (iteration == 1) {
        value = searchChild(context, -MATE_VALUE, MATE_VALUE, depth, true, &childPv);
      } else if (best == NO_VALUE) {
        value = searchRootAspiration(context, &childPv, entry, alpha, depth, context.prevIterationValue);
        if (hasValueFallen(value, context.prevIterationValue)) storeRelaxed(context.resultUnsettled, uint8_t{1});
      } else {
        value = searchLaterRootMove(context, &childPv, entry, alpha, depth);
      }
      // Taken back before the stop test, so that the root position is restored on every way out.
      unmakeMove(context);

      if (isStopped(context)) break;
      // Iteration 1 searches each move with the full window, so all its values are usable for
      // sorting; later only a new best has one.
      if (value > best || iteration == 1) setMoveScore(entry, value);
      if (value > best) {
        best = value;
        if (value > alpha) {
          if (iteration > 1) alpha = value;
          recordRootBestMove(context, entry, value, &childPv);
          if (value >= MATE_VALUE && iteration > 1) break;
        }
      }
      // Recomputed after each move, which also lowers the flag again once a challenger has been
      // dealt with and the best value has not fallen.
      storeRelaxed(context.resultUnsettled, static_cast<uint8_t>(hasValueFallen(best, context.prevIterationValue)));
      ++context.rootMoveNumber;
    }

    sortMoveList(rootList);
    if (iteration == 1) {
      // The scores are those of the first iteration, just sorted. The count is tested first, so a
      // list with fewer than two moves counts as easy without its second entry being read.
      context.easyMove = rootList.listCount < 2 || getMoveKey(rootList.moveList[0]) - getMoveKey(rootList.moveList[1]) >
                                                       EASY_MOVE_MARGIN
                             ? 1
                             : 0;
    }

    // Time decision.
    int64_t elapsed = getTimestampMs() - context.startMs;
    timing = timingAfterIteration(context, elapsed, timing);
    const int value = timing.value;
    int64_t budget = computeIterationBudget(timing);
    // Copied back so that a change made by the budget rule lasts into the next iteration.
    context.easyMove = timing.easyMove;
    // Updated only after the budget is computed, since timing needs the value of the iteration
    // before.
    context.prevIterationValue = value;
    noteIterationResult(solutionRun, context);

    if (stateIsStop(context)) break;
    if (context.limitMs != 0 && elapsed >= budget) {
      // While pondering, a spent budget does not end the search; timeUp records that the time is
      // used up and deepening goes on.
      if (!loadRelaxed(context.ponderMode)) break;
      storeRelaxed(context.timeUp, uint8_t{1});
    }
    // Ends once a mate lies within the iteration's depth. A value of MATE_VALUE - 5 passes at
    // iteration 5 but not at 4, where a shorter mate could still be looked for.
    if (value <= iteration - MATE_VALUE || value >= MATE_VALUE - iteration) break;
    if (iteration == MAX_ITERATIONS) break;
    if (isSolutionSettled(solutionRun, context, value)) break;
  }

  storeRelaxed(context.timeUp, uint8_t{1});
  storeRelaxed(context.state, STATE_STOP);
  HashTable& table = *context.hashTable;
  // The age runs from 0 to 15 and wraps.
  storeRelaxed(table.age, static_cast<uint8_t>((loadRelaxed(table.age) + 1) % 16));
  context.cpuEndMs = getCpuTimeMs();
  sendEvent(context, EVENT_SEARCH_FINISHED);
  // Replaced only after the finish event, which still sees the real count. searchThreadMain adds
  // up nodeTotal after this returns and so gets the frozen one.
  if (solutionRun.solutions != nullptr) storeRelaxed(context.nodeCount, solutionRun.frozenNodes);
  return context.bestMove;
}

}  // namespace varnholt::search
