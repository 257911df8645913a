// The search threads: four slots with their caches and history tables, the job they
// run, and starting, stopping and waiting for them. initCoordinationModule prepares the
// shared transposition table and marks every slot finished; afterwards only the starter
// and the threads themselves write the slots.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/context.h"
#include "search/job.h"

namespace varnholt::search {

// One SearchContext per search thread; state is STATE_FINISHED while no thread runs there.
extern SearchContext threadSlots[MAX_THREADS];
// Threads the next start creates, 1..MAX_THREADS ("Number Of Threads").
extern int32_t threadCount;
// The job the threads were last started for; they write its result, nodeTotal and mateList.
extern SearchJob* currentJob;

// The shared transposition table with 2^18 + 3 entries, reset, and the four slots
// marked finished.
void initCoordinationModule();

// The one start: stops and joins every thread still unjoined, then starts threadCount
// threads on copies of the job's context. Mate jobs run on thread 0 alone; the helpers end at once, so the job's
// mateList holds exactly thread 0's complete mate search. The first ordinary search after
// a mate search starts on a cleared shared table (mate entries count whole plies).
// Ends the process when a thread cannot be created.
void startSearchThreads(SearchJob& job);
// The body of every search thread; its slot is its context.
void searchThreadMain(SearchContext& context);

// A new game, while no search thread runs (all joined): clears the shared table and the
// evaluation caches of every slot searched since the last such clear, and newGameFlag,
// so that the game's first search does not pay for it. Nothing searched since: nothing
// to clear.
void clearForNewGame();

// The one stop: raises the stop request of every slot in use; a thread stops once it
// has a best move.
void signalThreadsToStop();
// The one wait: returns when every started thread, in any slot, has ended and been
// joined, so that what searches use (the shared table, the tablebase cache and paths,
// the thread count) may change. It does not stop a running search. Call it without the
// protocol mutex: thread 0's last report takes it.
void waitForSearchThreads();
// Pondering ends: the time rules apply from now on.
void clearPonderFlags();

// Slot 0, the reporting thread's context.
SearchContext& getMainSearchContext();
// threadCount = n clamped to 1..MAX_THREADS; it takes effect at the next start.
void setThreadCount(int n);
// Nodes of slots 0..threadCount - 1, read while they change.
uint64_t getTotalNodeCount();

}  // namespace varnholt::search
