/*
 * Checks how a search context is set up, how the time check stops a search and reports, and what
 * the clocks and the history clearing do. The set-up tests fill a context with 0x5A bytes first,
 * so they can tell a field that was written from one that was left alone. The time tests begin
 * with a value-initialized context and move its start into the past instead of waiting. The event
 * counter is shared, so the test using it resets it first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>

#include "search/context.h"
#include "search/threads.h"
#include "tests/board_fixtures.h"

using namespace varnholt;
using namespace varnholt::search;

namespace {

const char* const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// A context full of non-zero bytes, so that every field the set-up leaves alone shows.
std::unique_ptr<SearchContext> dirtyContext() {
  auto context = std::make_unique<SearchContext>();
  // Pointer fields hold garbage after this, so a test must set those that the called function
  // reads, as the history test does with historyTable.
  std::memset(static_cast<void*>(context.get()), 0x5A, sizeof(SearchContext));
  return context;
}

void expectPrepared(const SearchContext& context) {
  EXPECT_EQ(context.nodeCount, 0u);
  EXPECT_EQ(context.hashTable, &defaultHashTable);
  EXPECT_EQ(context.drawScore[WHITE], 0);
  EXPECT_EQ(context.drawScore[BLACK], 0);
  // The set-up clears the killers of the first 64 plies only; the deeper ones must keep their
  // filler.
  for (int ply = 0; ply < 64; ++ply) {
    for (uint32_t killer : context.plyRecords[ply].killers) ASSERT_EQ(killer, NO_MOVE) << ply;
  }
  for (int ply = 64; ply < MAX_PLY; ++ply) {
    for (uint32_t killer : context.plyRecords[ply].killers) EXPECT_EQ(killer, 0x5A5A5A5Au) << ply;
  }
}

int statisticsEvents = 0;
void countStatistics(int event, SearchContext&) {
  if (event == EVENT_STATISTICS) ++statisticsEvents;
}

}  // namespace

TEST(Context, SetUpRootPositionFromFen) {
  auto context = dirtyContext();
  setUpRootPosition(*context, KIWIPETE);
  EXPECT_EQ(context->ply, 0);
  EXPECT_EQ(context->position, varnholt::testing::readPosition(KIWIPETE));
  EXPECT_EQ(context->rootPosition, context->position);
  expectPrepared(*context);
  EXPECT_EQ(context->iteration, 0x5A5A5A5A);  // not part of the set-up
}

TEST(Context, InitSearchContextDerivesThePosition) {
  auto context = dirtyContext();
  Position expected = varnholt::testing::readPosition(KIWIPETE);
  context->position = expected;
  // Both fields can be derived from the rest of the position, so spoiling them shows that the call
  // computes them anew.
  context->position.hashValue = 1;
  context->position.allPieces = 0;
  context->ply = 7;
  initSearchContext(*context);
  EXPECT_EQ(context->position, expected);
  // The ply is kept here, while setUpRootPosition and setContextPosition set it to 0.
  EXPECT_EQ(context->ply, 7);
  expectPrepared(*context);
}

TEST(Context, SetContextPositionMakesItTheRoot) {
  auto context = dirtyContext();
  Position position = varnholt::testing::readPosition(KIWIPETE);
  setContextPosition(*context, position);
  EXPECT_EQ(context->ply, 0);
  EXPECT_EQ(context->position, position);
  EXPECT_EQ(context->rootPosition, position);
}

TEST(Context, ClearHistoryTableStaysInsideTheTable) {
  // One counter more than the table has, to catch a clear that runs past the end.
  auto counters = std::make_unique<uint16_t[]>(HISTORY_TABLE_SIZE + 1);
  for (int i = 0; i <= HISTORY_TABLE_SIZE; ++i) counters[i] = 777;
  auto context = dirtyContext();
  context->historyTable = counters.get();
  clearHistoryTable(*context);
  for (int i = 0; i < HISTORY_TABLE_SIZE; ++i) ASSERT_EQ(counters[i], 0) << i;
  EXPECT_EQ(counters[HISTORY_TABLE_SIZE], 777);
}

TEST(Context, ClocksReadInMilliseconds) {
  int64_t cpuBefore = getCpuTimeMs();
  time_t secondsBefore = time(nullptr);
  int64_t now = getTimestampMs();
  time_t secondsAfter = time(nullptr);
  EXPECT_GE(now / 1000, secondsBefore);
  // The extra second allows for time() running slightly behind the finer clock.
  EXPECT_LE(now / 1000, secondsAfter + 1);
  // volatile keeps the compiler from dropping the loop, which is there to use some processor time.
  volatile uint64_t sink = 0;
  for (int i = 0; i < 1000000; ++i) sink = sink + static_cast<uint64_t>(i);
  int64_t cpuAfter = getCpuTimeMs();
  EXPECT_GE(cpuBefore, 0);
  EXPECT_GE(cpuAfter, cpuBefore);
}

TEST(Context, TimeCheckRaisesTheHardStop) {
  const struct {
    int64_t limitMs;
    int32_t state;
    uint8_t ponderMode;
    int32_t expected;
  } cases[] = {
      {1, STATE_RUNNING, 0, STATE_STOP},
      {1, STATE_RUNNING, 1, STATE_RUNNING},     // pondering: running out of time does not stop
      {0, STATE_RUNNING, 0, STATE_RUNNING},     // no limit
      {1, STATE_FINISHED, 0, STATE_FINISHED},   // only a running search is stopped
      {100000000, STATE_RUNNING, 0, STATE_RUNNING},
  };
  for (const auto& c : cases) {
    auto context = std::make_unique<SearchContext>();
    // The search seems to have run for ten seconds: far over a limit of 1 ms, far under one of
    // 100000000 ms, which is nearly 28 hours.
    context->startMs = getTimestampMs() - 10000;
    context->limitMs = c.limitMs;
    context->state = c.state;
    context->ponderMode = c.ponderMode;
    checkTimeAndReport(*context);
    EXPECT_EQ(context->state, c.expected) << c.limitMs << " " << c.state << " " << int(c.ponderMode);
    // The time of the check is noted in every case, whether or not the search is stopped.
    EXPECT_GE(context->lastCheckMs, context->startMs + 10000);
  }
}

TEST(Context, EveryTenthTimeCheckReports) {
  auto context = std::make_unique<SearchContext>();
  statisticsEvents = 0;
  for (int i = 0; i < 30; ++i) checkTimeAndReport(*context);  // no callback: nothing is sent
  EXPECT_EQ(statisticsEvents, 0);
  context->eventCallback = countStatistics;
  int32_t before = timeCheckCount;
  for (int i = 0; i < 30; ++i) checkTimeAndReport(*context);
  // Thirty calls in a row contain exactly three multiples of ten wherever the shared count stood
  // before, so the result does not depend on earlier tests.
  EXPECT_EQ(statisticsEvents, 3);
  EXPECT_EQ(timeCheckCount, before + 30);
}

TEST(Context, ThreadSlotsStartFinished) {
  for (const SearchContext& slot : threadSlots) EXPECT_EQ(slot.state, STATE_FINISHED);
}
