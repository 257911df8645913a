#include "search/threads.h"

#include <pthread.h>

#include <cstdlib>
#include <type_traits>

#include "board/largepages.h"
#include "evaluation/evaluation.h"
#include "evaluation/kingsafety.h"
#include "evaluation/pawns.h"
#include "evaluation/records.h"
#include "protocol/log.h"
#include "search/hashtable.h"
#include "search/matesearch.h"
#include "search/search.h"

namespace varnholt::search {

// Search threads may still run while the process ends after "quit": the slots must
// have no destructor that could pull state from under them. The slots and caches are
// zero-filled at compile time (constinit): a constructor run at start-up would write,
// and so fault in, all their pages.
static_assert(std::is_trivially_destructible_v<SearchContext>);

constinit SearchContext threadSlots[MAX_THREADS];
int32_t threadCount = 1;
SearchJob* currentJob = nullptr;

namespace {

constexpr int SHARED_TABLE_SIZE_LOG2 = 18;

// Per-slot working memory, static so that a start allocates nothing; line-aligned so
// that neighbouring slots share no cache line.
alignas(64) constinit PawnHashEntry pawnCaches[MAX_THREADS][PAWN_CACHE_SIZE];
alignas(64) ShelterHashEntry shelterCaches[MAX_THREADS][SHELTER_CACHE_SIZE];
alignas(64) EvalHashEntry evalCaches[MAX_THREADS][EVAL_CACHE_SIZE];
alignas(64) uint16_t historyTables[MAX_THREADS][HISTORY_TABLE_SIZE];

// Touched only by the thread that starts and joins the searches.
pthread_t searchThreads[MAX_THREADS];
bool threadUnjoined[MAX_THREADS];
bool sharedTableHoldsMateEntries = false;
// Slots 0..n-1 have searched, and so written the shared table and their caches, since
// the last new-game clear (or since start-up).
int slotsSearchedSinceClear = 0;
// Threads created by the last start: written by the starter while none runs, read by
// every thread that stops them.
int32_t startedThreadCount = 0;

inline bool isMateJob(const SearchJob& job) { return job.type == JOB_MATE_SEARCH || job.type == JOB_TEST_MATE_SEARCH; }

// A stop or a ponder change reaches the slots of the count and those still running.
void setFlagInSlotsInUse(uint8_t SearchContext::*flag, uint8_t value) {
  int count = loadRelaxed(threadCount), started = loadRelaxed(startedThreadCount);
  for (int i = 0, slots = started > count ? started : count; i < slots; ++i)
    storeRelaxed(threadSlots[i].*flag, value);
}

void* runSearchThread(void* slot) {
  searchThreadMain(*static_cast<SearchContext*>(slot));
  return nullptr;
}

void prepareSlot(int i, const SearchJob& job) {
  SearchContext& slot = threadSlots[i];
  slot = *job.context;
  slot.state = STATE_STOP;
  slot.pawnCache = pawnCaches[i];
  slot.shelterCache = shelterCaches[i];
  slot.evalCache = evalCaches[i];
  slot.historyTable = historyTables[i];
  slot.threadNumber = i;
  slot.stopRequest = 0;
  slot.hashTable = &sharedHashTable;
  if (i > 0) slot.eventCallback = nullptr;
}

}  // namespace

void initCoordinationModule() {
  board::adviseLargePages(pawnCaches, sizeof pawnCaches);
  board::adviseLargePages(shelterCaches, sizeof shelterCaches);
  board::adviseLargePages(evalCaches, sizeof evalCaches);
  prepareHashTable(sharedHashTable, SHARED_TABLE_SIZE_LOG2);
  for (SearchContext& slot : threadSlots) storeRelaxed(slot.state, STATE_FINISHED);
}

void waitForSearchThreads() {
  for (int i = 0; i < MAX_THREADS; ++i) {
    if (!threadUnjoined[i]) continue;
    pthread_join(searchThreads[i], nullptr);
    threadUnjoined[i] = false;
  }
}

void startSearchThreads(SearchJob& job) {
  // Nothing of the previous search may still run while its slots are overwritten.
  signalThreadsToStop();
  waitForSearchThreads();
  // Every thread is joined: no stop request of the last search may stay raised in a slot
  // that this one leaves unused.
  for (SearchContext& slot : threadSlots) storeRelaxed(slot.stopRequest, uint8_t{0});

  storeRelaxed(sharedHashTable.writtenThisSearch, uint64_t{0});
  // Mate entries hold whole-ply depths and "no mate" bounds that an alpha-beta search
  // would misread as its own.
  if (isMateJob(job)) {
    sharedTableHoldsMateEntries = true;
  } else if (sharedTableHoldsMateEntries) {
    resetHashTable(sharedHashTable);
    sharedTableHoldsMateEntries = false;
  }

  // Every slot is ready before the first thread runs: thread 0 may end at once and raise
  // the helpers' stop requests, which a later preparation would clear.
  int count = loadRelaxed(threadCount);
  if (count > slotsSearchedSinceClear) slotsSearchedSinceClear = count;
  currentJob = &job;
  for (int i = 0; i < count; ++i) prepareSlot(i, job);
  storeRelaxed(startedThreadCount, count);
  for (int i = 0; i < count; ++i) {
    if (pthread_create(&searchThreads[i], nullptr, runSearchThread, &threadSlots[i]) != 0) {
      protocol::printOrLog("### Search thread could not be started. ###\n");
      std::exit(1);
    }
    threadUnjoined[i] = true;
  }
}

void searchThreadMain(SearchContext& context) {
  storeRelaxed(context.state, STATE_RUNNING);
  SearchJob& job = *currentJob;
  // The job's result is thread 0's: helpers that thread 0 stops early, in their first
  // iteration, must not overwrite it with a move of a partial search.
  switch (job.type) {
    case JOB_SEARCH:
    case JOB_TEST_SEARCH: {
      uint32_t result = runIterativeDeepening(context, job.type == JOB_TEST_SEARCH ? &job.solutionList : nullptr);
      if (context.threadNumber == 0) storeRelaxed(job.result, result);
      break;
    }
    case JOB_MATE_SEARCH:
    case JOB_TEST_MATE_SEARCH:
      // "go mate" runs every iteration; only a test suite's mate problem has a time limit.
      if (job.type == JOB_MATE_SEARCH) context.limitMs = 0;
      // The job has one mateList: only thread 0 searches and fills it.
      if (context.threadNumber == 0) runMateSearch(context, &job.mateList, job.mateDepth);
      break;
    default:
      break;
  }
  storeRelaxed(job.nodeTotal, getTotalNodeCount());
  storeRelaxed(context.state, STATE_FINISHED);
  if (context.threadNumber == 0)
    for (int i = 1, count = loadRelaxed(startedThreadCount); i < count; ++i) storeRelaxed(threadSlots[i].stopRequest, uint8_t{1});
}

void clearForNewGame() {
  storeRelaxed(newGameFlag, uint8_t{0});
  if (slotsSearchedSinceClear == 0) return;
  resetHashTable(sharedHashTable);
  sharedTableHoldsMateEntries = false;
  for (int i = 0; i < slotsSearchedSinceClear; ++i) {
    evaluation::clearPawnCache(pawnCaches[i]);
    evaluation::clearShelterCache(shelterCaches[i]);
    evaluation::clearEvalCache(evalCaches[i]);
  }
  slotsSearchedSinceClear = 0;
}

void signalThreadsToStop() { setFlagInSlotsInUse(&SearchContext::stopRequest, 1); }

void clearPonderFlags() { setFlagInSlotsInUse(&SearchContext::ponderMode, 0); }

SearchContext& getMainSearchContext() { return threadSlots[0]; }

void setThreadCount(int n) { storeRelaxed(threadCount, static_cast<int32_t>(n < 1 ? 1 : n > MAX_THREADS ? MAX_THREADS : n)); }

uint64_t getTotalNodeCount() {
  uint64_t total = 0;
  for (int i = 0, count = loadRelaxed(threadCount); i < count; ++i) total += loadRelaxed(threadSlots[i].nodeCount);
  return total;
}

}  // namespace varnholt::search
