// The search threads: starting, stopping from another thread, joining before a slot is
// reused, mate jobs on several threads. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

#include "board/attacks.h"
#include "board/move.h"
#include "evaluation/records.h"
#include "search/context.h"
#include "search/hashtable.h"
#include "search/job.h"
#include "search/search.h"
#include "search/threads.h"
#include "tests/board_fixtures.h"

using namespace varnholt;
using namespace varnholt::search;

namespace {

const char* MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP2BPPP/R2QKB1R w KQ - 0 8";
const char* MATE_IN_ONE = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";
const char* MATE_IN_TWO = "7k/8/5K2/8/8/8/8/6R1 w - - 0 1";

// The job holds a pointer to the context beside it, so the pair lives on the heap and is not
// moved. It must stay alive until the threads that use it have been joined.
struct JobFixture {
  SearchContext context;
  SearchJob job;
};

// An untimed job: only a stop request, a mate value or iteration 64 ends it.
std::unique_ptr<JobFixture> makeJob(const char* fen, int type) {
  auto fixture = std::make_unique<JobFixture>();
  varnholt::testing::setUpContext(fixture->context, varnholt::testing::readPosition(fen));
  // No earlier iteration exists yet, so the value starts as NO_VALUE and not as a real score.
  fixture->context.prevIterationValue = NO_VALUE;
  fixture->job.type = type;
  fixture->job.context = &fixture->context;
  return fixture;
}

// An entry counts as filled when its check word is not zero. The reads are plain, so call this
// only while no search thread is running.
uint64_t countFilledEntries(const HashTable& table) {
  uint64_t filled = 0;
  for (uint64_t i = 0; i < table.entryCount; ++i) filled += table.entries[i].checkWord != 0;
  return filled;
}

// A zero key marks an unused slot. The template serves both the pawn and the shelter cache, whose
// entries need only a key member.
template <typename Entry>
int countUsedCacheEntries(const Entry* cache, int size) {
  int used = 0;
  for (int i = 0; i < size; ++i) used += cache[i].key != 0;
  return used;
}

// Call it after waitForSearchThreads, when the states are final. A failure names the slot and lets
// the test go on.
void expectAllFinished(int count) {
  for (int i = 0; i < count; ++i) EXPECT_EQ(loadRelaxed(threadSlots[i].state), STATE_FINISHED) << "slot " << i;
}

class SearchThreads : public ::testing::Test {
 protected:
  // The thread count is global, so it goes back to 1 for the next test, after joining whatever
  // still runs. The test's local job is already destroyed by now, which is why each test that
  // starts threads also waits in its own body.
  void TearDown() override {
    waitForSearchThreads();
    setThreadCount(1);
  }
};

}  // namespace

TEST_F(SearchThreads, ThreadCountIsClamped) {
  const int cases[][2] = {{0, 1}, {-3, 1}, {1, 1}, {3, 3}, {4, 4}, {9, 4}};
  for (auto [requested, expected] : cases) {
    setThreadCount(requested);
    EXPECT_EQ(threadCount, expected) << requested;
  }
}

TEST_F(SearchThreads, StopFromAnotherThreadEndsEveryThread) {
  for (int count = 1; count <= MAX_THREADS; ++count) {
    SCOPED_TRACE(count);
    auto fixture = makeJob(MIDDLEGAME, JOB_SEARCH);
    setThreadCount(count);
    startSearchThreads(fixture->job);
    // The pause gives the search time to get going, so the request normally meets running threads.
    // It comes from a third thread because this one is blocked in the wait below.
    std::thread stopper([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      signalThreadsToStop();
    });
    waitForSearchThreads();
    // Destroying a std::thread that is still joinable terminates the program, so the stopper is
    // joined before the scope ends.
    stopper.join();
    expectAllFinished(count);
    // Even a search that was cut short must leave a playable move in the job.
    EXPECT_TRUE(board::isLegalMove(fixture->context.position, fixture->job.result));
    EXPECT_GT(fixture->job.nodeTotal, 0u);
    // Helper slots must carry no callback; slot 0 is left out of the check.
    for (int i = 1; i < count; ++i) EXPECT_EQ(threadSlots[i].eventCallback, nullptr);
  }
}

TEST_F(SearchThreads, SearchThatEndsOnItsOwnIsJoinedBeforeTheNextStart) {
  auto fixture = makeJob(MATE_IN_ONE, JOB_SEARCH);
  setThreadCount(MAX_THREADS);
  for (int round = 0; round < 3; ++round) {
    startSearchThreads(fixture->job);
    // Thread 0 ends by itself at the mate and stops the helpers; the next start, without
    // a wait in between, must join all of them before it copies the slots again.
    while (loadRelaxed(threadSlots[0].state) != STATE_FINISHED) std::this_thread::yield();
  }
  waitForSearchThreads();
  expectAllFinished(MAX_THREADS);
  EXPECT_EQ(board::withoutMoveValue(fixture->job.result), board::packMove(A1, A8, 0));
}

TEST_F(SearchThreads, OneThreadRaisesNoOtherStopRequest) {
  // A search on every slot first: its end raises the helpers' stop requests, and the next
  // search, on one thread, must leave none of them raised.
  auto fixture = makeJob(MATE_IN_ONE, JOB_SEARCH);
  setThreadCount(MAX_THREADS);
  startSearchThreads(fixture->job);
  waitForSearchThreads();
  setThreadCount(1);
  startSearchThreads(fixture->job);
  waitForSearchThreads();
  for (int i = 1; i < MAX_THREADS; ++i) EXPECT_EQ(threadSlots[i].stopRequest, 0) << i;
}

TEST_F(SearchThreads, MateJobsFillOneListWhateverTheThreadCount) {
  auto single = makeJob(MATE_IN_TWO, JOB_MATE_SEARCH);
  single->job.mateDepth = 2;
  setThreadCount(1);
  startSearchThreads(single->job);
  waitForSearchThreads();
  // The single-thread list is the reference for the other counts. An empty one would let the
  // comparisons pass without showing anything.
  ASSERT_GT(single->job.mateList.listCount, 0);

  for (int count = 2; count <= MAX_THREADS; ++count) {
    SCOPED_TRACE(count);
    auto fixture = makeJob(MATE_IN_TWO, JOB_MATE_SEARCH);
    fixture->job.mateDepth = 2;
    setThreadCount(count);
    startSearchThreads(fixture->job);
    waitForSearchThreads();
    expectAllFinished(count);
    // This has to be fatal, because the loop below reads both lists up to the length of the first.
    ASSERT_EQ(fixture->job.mateList.listCount, single->job.mateList.listCount);
    for (int i = 0; i < single->job.mateList.listCount; ++i)
      EXPECT_EQ(fixture->job.mateList.moveList[i], single->job.mateList.moveList[i]);
    // Sharing the root moves among threads must neither repeat nor skip work, so the node total is
    // the same for 1 thread and for 4.
    EXPECT_EQ(fixture->job.nodeTotal, single->job.nodeTotal);
  }
}

TEST_F(SearchThreads, OnlyATestSuitesMateSearchEndsAtItsTimeLimit) {
  // The mate in one asked as a mate in six: the whole search takes far longer than 1 ms.
  for (int type : {JOB_MATE_SEARCH, JOB_TEST_MATE_SEARCH}) {
    SCOPED_TRACE(type);
    auto fixture = makeJob(MATE_IN_ONE, type);
    fixture->context.limitMs = 1;
    fixture->job.mateDepth = 6;
    startSearchThreads(fixture->job);
    waitForSearchThreads();
    const SearchContext& searched = getMainSearchContext();
    bool timed = type == JOB_TEST_MATE_SEARCH;
    EXPECT_EQ(searched.timeUp, timed ? 1 : 0);
    if (timed)
      EXPECT_LT(searched.iteration, 11);
    else
      EXPECT_EQ(searched.iteration, 11);
  }
}

TEST_F(SearchThreads, OrdinarySearchAfterMateSearchStartsOnAnEmptyTable) {
  auto mate = makeJob(MATE_IN_TWO, JOB_MATE_SEARCH);
  mate->job.mateDepth = 2;
  startSearchThreads(mate->job);
  waitForSearchThreads();
  // The table has to hold something here, or finding it empty after the next start would prove
  // nothing.
  ASSERT_GT(countFilledEntries(sharedHashTable), 0u);

  // A job of no known type searches nothing, so the table shows what the start did.
  auto idle = makeJob(MATE_IN_TWO, -1);
  startSearchThreads(idle->job);
  waitForSearchThreads();
  EXPECT_EQ(countFilledEntries(sharedHashTable), 0u);
}

TEST_F(SearchThreads, NewGameClearsAtOnceWhatTheSearchesWrote) {
  setThreadCount(2);
  auto fixture = makeJob(MATE_IN_ONE, JOB_SEARCH);  // ends on the mate value
  startSearchThreads(fixture->job);
  waitForSearchThreads();
  ASSERT_GT(countFilledEntries(sharedHashTable), 0u);
  ASSERT_GT(countUsedCacheEntries(threadSlots[0].pawnCache, PAWN_CACHE_SIZE), 0);
  ASSERT_GT(countUsedCacheEntries(threadSlots[0].evalCache, EVAL_CACHE_SIZE), 0);

  storeRelaxed(newGameFlag, uint8_t{1});
  clearForNewGame();
  EXPECT_EQ(loadRelaxed(newGameFlag), 0);
  EXPECT_EQ(countFilledEntries(sharedHashTable), 0u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(countUsedCacheEntries(threadSlots[i].pawnCache, PAWN_CACHE_SIZE), 0) << i;
    EXPECT_EQ(countUsedCacheEntries(threadSlots[i].shelterCache, SHELTER_CACHE_SIZE), 0) << i;
    EXPECT_EQ(countUsedCacheEntries(threadSlots[i].evalCache, EVAL_CACHE_SIZE), 0) << i;
  }

  // Nothing has searched since: the table is left as it is.
  storeHashEntry(sharedHashTable, 12345, 7, 9, NO_MOVE, BOUND_EXACT);
  clearForNewGame();
  uint64_t data = 0;
  EXPECT_TRUE(probeHashTable(sharedHashTable, 12345, &data));
  resetHashTable(sharedHashTable);
}

// 128 MB: shared out among several clearing threads where the machine has them.
TEST_F(SearchThreads, LargeTableIsClearedWhole) {
  HashTable table;
  initHashTable(table);
  ASSERT_EQ(setHashTableSize(table, 23), 0);
  // Filling the table with a nonzero pattern makes any entry that the clearing skips visible,
  // including those at the seams between two threads' shares.
  std::memset(static_cast<void*>(table.entries), 0x5A, table.entryCount * sizeof(HashEntry));
  resetHashTable(table);
  uint64_t notEmpty = 0;
  for (uint64_t i = 0; i < table.entryCount; ++i)
    notEmpty += table.entries[i].checkWord != 0 || table.entries[i].data != EMPTY_HASH_DATA;
  EXPECT_EQ(notEmpty, 0u);
  releaseHashTable(table);
}
