// The mate search: is there a mate in at most N moves, and with which first moves.
#pragma once

#include "board/movelist.h"
#include "search/context.h"

namespace varnholt::search {

// Runs every iteration 1..mateDepth; mateList ends holding the mating first moves.
void runMateSearch(SearchContext& context, MoveList* mateList, int mateDepth);

}  // namespace varnholt::search
