// The mate search: can the side to move mate in at most N moves, and with which first
// moves. It counts whole plies, stores that count in the context's transposition table
// (which it resets first) and never evaluates. It reads the stop request, so that "stop"
// can end a deep search, and the clock only under a time limit (a test suite's mate
// problems; "go mate" has none); otherwise every iteration runs. It owns no tables; the
// history table it ages is the context's.
#pragma once

#include <cstdint>

#include "board/movelist.h"
#include "board/position.h"
#include "search/context.h"

namespace varnholt::search {

// The deepest mate the PlyRecords, key history and PvLine can hold: iteration N searches
// 2N - 1 plies, and its last make happens at ply 2N - 2 < MAX_PLY.
constexpr int MAX_MATE_DEPTH = MAX_PLY / 2;

// Runs every iteration 1..mateDepth (clamped to 0..MAX_MATE_DEPTH); mateList ends holding
// every root move that beat an iteration's alpha, with its value. A context with a
// limitMs ends once that much time has passed since its start, with timeUp set; the
// moves found until then stay in the list.
void runMateSearch(SearchContext& context, MoveList* mateList, int mateDepth);

// One null-window iteration at the root; returns its best value. No beta cut.
int searchMateRoot(SearchContext& context, int alpha, int beta, int depth, MoveList* mateList);
// A node below the root, depth in whole plies; fills line with its best line.
int searchMate(SearchContext& context, int alpha, int beta, int ply, int depth, PvLine* line);

// 1 when the side to move, which is in check, has a legal answer, else 0.
int hasLegalReply(const Position& position);
// Halves every history counter, rounding up.
void ageHistoryTable(SearchContext& context);

}  // namespace varnholt::search
