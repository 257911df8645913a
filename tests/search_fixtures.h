// Shared by the search tests: a context set up from FEN with caches of its own, an
// event receiver that stops the root driver when a chosen iteration starts, and the
// legal moves of a context.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "board/movelist.h"
#include "board/movepicker.h"
#include "evaluation/records.h"
#include "search/context.h"
#include "search/hashtable.h"
#include "search/search.h"
#include "tests/board_fixtures.h"

namespace varnholt::testing {

// The first iteration that the receiver stops (its first root move raises the request).
inline int stopAtIteration = 2;
// When set, the receiver raises the hard stop itself at the first root move of iteration 1.
inline bool hardStopInFirstIteration = false;

inline void stopAtChosenIteration(int event, SearchContext& context) {
  if (event != EVENT_CURRENT_MOVE) return;
  if (context.iteration >= stopAtIteration) search::storeRelaxed(context.stopRequest, uint8_t{1});
  if (hardStopInFirstIteration && context.iteration == 1) search::storeRelaxed(context.state, STATE_STOP);
}

struct SearchCaches {
  PawnHashEntry pawnCache[PAWN_CACHE_SIZE];
  ShelterHashEntry shelterCache[SHELTER_CACHE_SIZE];
  EvalHashEntry evalCache[EVAL_CACHE_SIZE];
  uint16_t historyTable[HISTORY_TABLE_SIZE];
};

inline SearchCaches& testCaches() {
  static auto* caches = new SearchCaches();
  return *caches;
}

// A root context for fen on the shared table, searching as thread 0 with the receiver
// above (untimed unless the caller sets the clock fields).
inline std::unique_ptr<SearchContext> makeSearchContext(const char* fen) {
  auto context = std::make_unique<SearchContext>();
  setUpContext(*context, readPosition(fen));
  context->hashTable = &search::sharedHashTable;
  context->pawnCache = testCaches().pawnCache;
  context->shelterCache = testCaches().shelterCache;
  context->evalCache = testCaches().evalCache;
  context->historyTable = testCaches().historyTable;
  context->eventCallback = stopAtChosenIteration;
  context->state = STATE_RUNNING;
  return context;
}

// Runs the root driver from a new game until iteration `iterations` is complete.
inline uint32_t searchIterations(SearchContext& context, int iterations) {
  stopAtIteration = iterations + 1;
  search::storeRelaxed(search::newGameFlag, uint8_t{1});
  return search::runIterativeDeepening(context, nullptr);
}

inline int legalMoves(SearchContext& context, MoveList& list) {
  board::generateLegalMoveList(context, list);
  return list.listCount;
}

}  // namespace varnholt::testing
