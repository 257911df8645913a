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

inline int valueOf(uint32_t keyedMove) { return static_cast<int16_t>(keyedMove >> 16); }

inline uint32_t withValue(Move move, int value) {
  return (move & 0xFFFFu) | static_cast<uint32_t>(static_cast<uint16_t>(value)) << 16;
}

inline bool stateIsStop(const SearchContext& context) { return loadRelaxed(context.state) != STATE_RUNNING; }

inline void sendEvent(SearchContext& context, int event) {
  if (context.eventCallback != nullptr) context.eventCallback(event, context);
}

// Stable insertion sort by descending value: moves of equal value keep their order.
void sortRootMoves(MoveList& list) {
  for (int i = 1; i < list.listCount; ++i) {
    Move entry = list.moveList[i];
    int j = i;
    while (j > 0 && compareMovesByScore(list.moveList[j - 1], entry) > 0) {
      list.moveList[j] = list.moveList[j - 1];
      --j;
    }
    list.moveList[j] = entry;
  }
}

inline int searchChild(SearchContext& context, int alpha, int beta, int depth, bool pvNode, PvLine* childPv) {
  return -searchAlphaBeta(context, -beta, -alpha, 1, depth - 2, pvNode, false, childPv, NO_MOVE);
}

// Searches one root move of iteration > 1 that is not the first to get a value: a null
// window first, then as a principal-variation node, then the aspiration window.
int searchLaterRootMove(SearchContext& context, PvLine* childPv, Move* entry, int alpha, int depth) {
  int value = searchChild(context, alpha, alpha + 1, depth, false, childPv);
  if (value <= alpha) return value;
  storeRelaxed(context.resultUnsettled, uint8_t{1});
  value = searchChild(context, alpha, alpha + 1, depth, true, childPv);
  if (value <= alpha) return value;
  return searchRootAspiration(context, childPv, entry, alpha, depth, value);
}

}  // namespace

int searchRootAspiration(SearchContext& context, PvLine* childPv, Move* rootEntry, int alpha, int depth, int centre) {
  int low = std::max(centre - ASPIRATION_HALF_WIDTH, alpha);
  int high = std::min(centre + ASPIRATION_HALF_WIDTH, MATE_VALUE);
  int halfWidth = ASPIRATION_HALF_WIDTH;
  int fails = 0;
  for (;;) {
    int value = searchChild(context, low, high, depth, true, childPv);
    if (value < context.prevIterationValue - UNSETTLED_DROP) storeRelaxed(context.resultUnsettled, uint8_t{1});
    if (value <= alpha) return NO_VALUE;
    if (value >= high) recordRootBestMove(context, rootEntry, value, childPv);
    else if (value > low) return value;
    ++fails;
    if (fails >= ASPIRATION_MAX_FAILS) {
      low = -MATE_VALUE;
      high = MATE_VALUE;
    } else {
      halfWidth += ASPIRATION_WIDENING;
      low = std::max(value - halfWidth, alpha);
      high = std::min(value + halfWidth, MATE_VALUE);
    }
  }
}

void recordRootBestMove(SearchContext& context, Move* rootEntry, int value, const PvLine* childPv) {
  if (isStopped(context)) return;
  setMoveScore(rootEntry, value);
  context.pvValue = value;
  if (context.eventCallback != nullptr) prependMoveToPv(*childPv, context.pv, *rootEntry);
  context.bestMove = withValue(*rootEntry, value);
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
  context.bestMove = withValue(NO_MOVE, NO_VALUE);

  IterationTiming timing{};
  timing.minSeen = MATE_VALUE;
  timing.maxSeen = -MATE_VALUE;
  int foundCount = 0;
  uint64_t frozenNodes = context.nodeCount;
  PvLine childPv;
  childPv.length = 0;

  for (int iteration = 1;; ++iteration) {
    context.bestMoveChanged = 0;
    context.iteration = iteration;
    storeRelaxed(context.resultUnsettled, uint8_t{0});
    context.selDepth = iteration;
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
      bool givesCheck = !isSideToMoveNotInCheck(context.position);
      context.plyRecords[0].givesCheck = givesCheck ? 1 : 0;
      int depth = 2 * iteration + (givesCheck ? 2 : 0);

      int value;
      if (iteration == 1) {
        value = searchChild(context, -MATE_VALUE, MATE_VALUE, depth, true, &childPv);
      } else if (best == NO_VALUE) {
        value = searchRootAspiration(context, &childPv, entry, alpha, depth, context.prevIterationValue);
        if (value < context.prevIterationValue - UNSETTLED_DROP) storeRelaxed(context.resultUnsettled, uint8_t{1});
      } else {
        value = searchLaterRootMove(context, &childPv, entry, alpha, depth);
      }
      unmakeMove(context);

      if (isStopped(context)) break;
      if (value > best || iteration == 1) setMoveScore(entry, value);
      if (value > best) {
        best = value;
        if (value > alpha) {
          if (iteration > 1) alpha = value;
          recordRootBestMove(context, entry, value, &childPv);
          if (value >= MATE_VALUE && iteration > 1) break;
        }
      }
      storeRelaxed(context.resultUnsettled, static_cast<uint8_t>(best < context.prevIterationValue - UNSETTLED_DROP));
      ++context.rootMoveNumber;
    }

    sortRootMoves(rootList);
    if (iteration == 1) {
      context.easyMove = rootList.listCount < 2 || valueOf(rootList.moveList[0]) - valueOf(rootList.moveList[1]) >
                                                       EASY_MOVE_MARGIN
                             ? 1
                             : 0;
    }

    // Time decision.
    int64_t elapsed = getTimestampMs() - context.startMs;
    int value = valueOf(context.bestMove);
    timing.targetMs = context.targetMs;
    timing.elapsedMs = elapsed;
    timing.value = value;
    timing.prevIterationValue = context.prevIterationValue;
    timing.prevSearchValue = context.prevSearchValue;
    timing.rootMoveCount = context.rootMoveCount;
    timing.bestMoveChanged = context.bestMoveChanged;
    timing.easyMove = context.easyMove;
    int64_t budget = computeIterationBudget(timing);
    context.easyMove = timing.easyMove;
    context.prevIterationValue = value;

    if (solutionList != nullptr && isMoveInList(*solutionList, context.bestMove)) {
      if (++foundCount == 1) frozenNodes = context.nodeCount;
    } else {
      foundCount = 0;
      frozenNodes = context.nodeCount;
    }

    if (stateIsStop(context)) break;
    if (context.limitMs != 0 && elapsed >= budget) {
      if (!loadRelaxed(context.ponderMode)) break;
      storeRelaxed(context.timeUp, uint8_t{1});
    }
    if (value <= iteration - MATE_VALUE || value >= MATE_VALUE - iteration) break;
    if (iteration == MAX_ITERATIONS) break;
    if (foundCount >= 1 && value > TEST_SOLVED_VALUE) break;
    if (foundCount >= 2 && (value >= TEST_CONFIRMED_VALUE || getTimestampMs() - context.startMs >= TEST_CONFIRM_MS))
      break;
  }

  storeRelaxed(context.timeUp, uint8_t{1});
  storeRelaxed(context.state, STATE_STOP);
  HashTable& table = *context.hashTable;
  storeRelaxed(table.age, static_cast<uint8_t>((loadRelaxed(table.age) + 1) % 16));
  context.cpuEndMs = getCpuTimeMs();
  sendEvent(context, EVENT_SEARCH_FINISHED);
  storeRelaxed(context.nodeCount, frozenNodes);
  return context.bestMove;
}

}  // namespace varnholt::search
