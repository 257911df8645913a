// The search threads: four slots with their caches and history tables, the job they
// run, and starting, stopping and waiting for them. initCoordinationModule prepares the
// shared transposition table and marks every slot finished; afterwards only the starter
// and the threads themselves write the slots.
#pragma once

#include "board/types.h"
#include "search/context.h"

namespace varnholt::search {

// One SearchContext per search thread; state is STATE_FINISHED while no thread runs there.
extern SearchContext threadSlots[MAX_THREADS];

// The shared transposition table with 2^18 + 3 entries, reset, and the four slots
// marked finished.
void initCoordinationModule();

}  // namespace varnholt::search
