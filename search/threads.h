// The search threads: four slots with their caches and history tables, the job they
// run, and starting, stopping and waiting for them.
#pragma once

namespace varnholt::search {

// The shared transposition table and the four slots, marked finished.
void initCoordinationModule();

}  // namespace varnholt::search
