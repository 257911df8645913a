// The searches: the root driver with iterative deepening and time control, the
// alpha-beta node search, the quiescence search, and their start-up tables
// (initSearchModule builds the reduction and move-count tables of predicates.h).
// newGameFlag is written by the protocol and the test-suite runner, cleared here.
#pragma once

#include <cstdint>

#include "board/movelist.h"
#include "search/context.h"

namespace varnholt::search {

// Set by the protocol and the test-suite runner; the next root search consumes it.
extern uint8_t newGameFlag;

int initSearchModule();

// Root driver (rootsearch.cpp).
// Deepens until the time, a stop, a mate or iteration 64 ends it; returns the best move
// with its value in the high half. solutionList is given for test jobs.
uint32_t runIterativeDeepening(SearchContext& context, const MoveList* solutionList);
// Searches a root move inside a window around centre; its value, or NO_VALUE when the
// move does not beat alpha.
int searchRootAspiration(SearchContext& context, PvLine* childPv, Move* rootEntry, int alpha, int depth, int centre);
// Publishes a new best root move (only while the search is not stopped).
void recordRootBestMove(SearchContext& context, Move* rootEntry, int value, const PvLine* childPv);

// Node searches (alphabeta.cpp, quiescence.cpp).
int quiescenceSearch(SearchContext& context, int alpha, int beta, int ply, int quiescenceDepth, bool pvNode,
                     PvLine* pvOut);
// The node search of a depth of one ply or more; searchAlphaBeta calls it.
int searchAlphaBetaNode(SearchContext& context, int alpha, int beta, int ply, int depth, bool pvNode,
                        bool reducedMove, PvLine* pvOut, Move excludedMove);
// Fail-soft node search; depth in half plies; from the side to move's view. Below one
// ply the node is the quiescence search's, handed over here so that it does not set up
// a node of the full search first.
inline int searchAlphaBeta(SearchContext& context, int alpha, int beta, int ply, int depth, bool pvNode,
                           bool reducedMove, PvLine* pvOut, Move excludedMove) {
  if (context.selDepth < ply + 1) context.selDepth = ply + 1;
  if (depth < 2) return quiescenceSearch(context, alpha, beta, ply, 0, pvNode, pvOut);
  return searchAlphaBetaNode(context, alpha, beta, ply, depth, pvNode, reducedMove, pvOut, excludedMove);
}

// Helpers shared with the mate search (nodehelpers.cpp).
// The static evaluation of the node at ply, computed once per visit (computeStaticEval
// evaluates and records it). The test is inline: a node asks again for each of its
// pruning rules.
int computeStaticEval(SearchContext& context, int ply);
inline int getCachedStaticEval(SearchContext& context, int ply) {
  const PlyRecord& record = context.plyRecords[ply];
  return record.evalValid ? record.evalValue : computeStaticEval(context, ply);
}
// Makes killer the first slot, the old first the second, unless it is already first.
void updateKillerMoves(PlyRecord& plyRecord, uint32_t killer);
// Killer slots 2 and 3 of ply := slots 0 and 1 of two plies up (empty next to the root).
inline void inheritKillerMoves(SearchContext& context, int ply) {
  uint32_t* killers = context.plyRecords[ply].killers;
  killers[2] = ply >= 2 ? context.plyRecords[ply - 2].killers[0] : NO_MOVE;
  killers[3] = ply >= 2 ? context.plyRecords[ply - 2].killers[1] : NO_MOVE;
}
// line := move followed by childLine.
void prependMoveToPv(const PvLine& childLine, PvLine& line, Move move);

}  // namespace varnholt::search
