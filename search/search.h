// The searches: the root driver with iterative deepening and time control, the
// alpha-beta node search, the quiescence search, and their start-up tables
// (initSearchModule builds the reduction and move-count tables).
#pragma once

#include <cstdint>

#include "board/movelist.h"
#include "search/context.h"

namespace varnholt::search {

// Set by the protocol and the test-suite runner; the next root search consumes it.
extern uint8_t newGameFlag;

int initSearchModule();

// Deepens until the time, a stop, a mate or iteration 64 ends it; returns the best move
// with its value in the high half. solutionList is given for test jobs.
uint32_t runIterativeDeepening(SearchContext& context, const MoveList* solutionList);

// Fail-soft node search; depth in half plies; from the side to move's view.
int searchAlphaBeta(SearchContext& context, int alpha, int beta, int ply, int depth, bool pvNode, bool reducedMove,
                    PvLine* pvOut, Move excludedMove);
int quiescenceSearch(SearchContext& context, int alpha, int beta, int ply, int quiescenceDepth, bool pvNode,
                     PvLine* pvOut);

}  // namespace varnholt::search
