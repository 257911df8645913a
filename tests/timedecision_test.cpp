// The iteration budget rule of the root driver, computed without running a search.
#include <gtest/gtest.h>

#include "search/timedecision.h"

namespace {

using varnholt::search::computeIterationBudget;
using varnholt::search::IterationTiming;

// The empty range is inverted: the minimum starts at the top and the maximum at the bottom, so the
// first value recorded becomes both.
constexpr int UNSEEN_MIN = 30000;
constexpr int UNSEEN_MAX = -30000;

// The target is fixed at 1600 ms, which lets the cases state their budgets as plain numbers.
IterationTiming timing(int64_t elapsed, int value, int prevIteration, int prevSearch, int rootMoves, bool changed,
                       bool easy, int minSeen = UNSEEN_MIN, int maxSeen = UNSEEN_MAX) {
  IterationTiming t{};
  t.targetMs = 1600;
  t.elapsedMs = elapsed;
  t.value = value;
  t.prevIterationValue = prevIteration;
  t.prevSearchValue = prevSearch;
  t.minSeen = minSeen;
  t.maxSeen = maxSeen;
  t.rootMoveCount = rootMoves;
  t.bestMoveChanged = changed ? 1 : 0;
  t.easyMove = easy ? 1 : 0;
  return t;
}

TEST(TimeDecision, BudgetRules) {
  // T = 1600, T/32 = 50.
  struct Case {
    const char* name;
    IterationTiming input;
    int64_t budget;
  };
  // The reference is the larger of the two previous values. Falling more than 50 below it gives
  // 4T, so 49 against 100 yields 6400 while 50 does not. A smaller shortfall gives T or T/2 by the
  // spread seen: -40 to 100 yields 1600, 90 to 100 yields 800.
  const Case cases[] = {
      {"one root move", timing(10, -500, 0, 0, 1, true, false), 100},
      {"one root move beats a drop", timing(10, -500, 0, 0, 1, false, false), 100},
      {"drop of 51", timing(10, 49, 100, 0, 30, false, true), 6400},
      {"drop of exactly 50 is no drop", timing(10, 50, 100, 0, 30, false, true, 0, 0), 800},
      {"best move changed", timing(10, 100, 100, 0, 30, true, true), 1600},
      {"stable with easy move", timing(10, 100, 100, 0, 30, false, true), 400},
      {"stable without easy move", timing(10, 100, 100, 0, 30, false, false), 800},
      {"below reference, early: spread 0", timing(10, 90, 100, 120, 30, false, true), 800},
      {"below reference, wide spread", timing(100, 90, 100, 120, 30, false, false, -40, 100), 1600},
      {"below reference, narrow spread", timing(100, 90, 100, 120, 30, false, true, 90, 100), 800},
      {"previous search value raises the reference", timing(10, 100, 90, 150, 30, false, true), 800},
      {"first iteration: no previous value", timing(0, 30, -30000, 0, 20, false, true), 400},
  };
  for (const Case& c : cases) {
    // The function updates the seen range and the easy move flag in its argument, so it gets a
    // copy of the const case.
    IterationTiming input = c.input;
    EXPECT_EQ(computeIterationBudget(input), c.budget) << c.name;
  }
}

TEST(TimeDecision, ValuesEnterTheSpreadOnlyAfterOneThirtySecond) {
  IterationTiming early = timing(49, 10, 0, 0, 20, false, false);
  computeIterationBudget(early);
  EXPECT_EQ(early.minSeen, UNSEEN_MIN);
  EXPECT_EQ(early.maxSeen, UNSEEN_MAX);

  // The range starts as 20 and 5, so the value 10 has to replace both ends.
  IterationTiming late = timing(50, 10, 0, 0, 20, false, false, 20, 5);
  computeIterationBudget(late);
  EXPECT_EQ(late.minSeen, 10);
  EXPECT_EQ(late.maxSeen, 10);
}

TEST(TimeDecision, ALateDropClearsTheEasyMove) {
  IterationTiming early = timing(49, -100, 0, 0, 20, false, true);
  EXPECT_EQ(computeIterationBudget(early), 6400);
  EXPECT_EQ(early.easyMove, 1);

  // One millisecond later T/32 is reached. The budget stays the same, but the flag is now cleared
  // for later iterations.
  IterationTiming late = timing(50, -100, 0, 0, 20, false, true);
  EXPECT_EQ(computeIterationBudget(late), 6400);
  EXPECT_EQ(late.easyMove, 0);
}

TEST(TimeDecision, DivisionsTruncate) {
  IterationTiming single = timing(0, 0, 0, 0, 1, false, false);
  // A single root move gets T/16, and 31 / 16 truncates to 1.
  single.targetMs = 31;
  EXPECT_EQ(computeIterationBudget(single), 1);
  IterationTiming untimed = timing(0, 0, 0, 0, 1, false, false);
  untimed.targetMs = 0;
  EXPECT_EQ(computeIterationBudget(untimed), 0);
}

}  // namespace
