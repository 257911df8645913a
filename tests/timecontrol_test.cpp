// The time budget of "go": soft target and hard limit from the clocks.
#include <gtest/gtest.h>

#include <cstdint>

#include "protocol/timecontrol.h"

namespace varnholt::protocol {
namespace {

TEST(TimeControl, BudgetsByClockValues) {
  struct Case {
    const char* what;
    ClockState clock;
    int32_t moveNumber;
    int64_t targetMs;
    int64_t limitMs;
  };
  const Case cases[] = {
      {"60 s, no increment", {0, 0, 60000}, 1, 1900, 14250},
      {"movetime 1000", {0, 1000, MOVETIME_MARK}, 1, 1900, 950},
      {"100 s + 1 s, one move to go", {1, 1000, 100000}, 1, 47500, 47500},
      {"no keyword: 1 s each", {0, 0, 1000}, 1, 31, 95},
      {"10 s + 0.1 s", {0, 100, 10000}, 30, 570, 2470},
      {"40 moves in 60 s at move 1", {40, 0, 60000}, 1, 1425, 7125},
      // "movestogo 30" at move 11 is stored as 10 + 30: 30 moves remain.
      {"30 moves to go at move 11", {40, 0, 60000}, 11, 1900, 9500},
      {"no time left", {0, 0, 0}, 20, 1, 1},
      {"movetime 0", {0, 0, MOVETIME_MARK}, 1, 1, 1},
      {"negative movetime", {0, -500, MOVETIME_MARK}, 1, 1, 1},
      {"huge clock", {0, INT32_MAX, INT32_MAX}, 1, 2142114937, 2550136830},
      {"huge clock, huge moves to go", {INT32_MAX, INT32_MAX, INT32_MAX}, 1, 1, 4},
      {"move number 0 with moves to go", {1, 0, 10000}, 0, 4750, 4750},
  };
  for (const Case& c : cases) {
    TimeBudget budget = computeTimeBudget(c.clock, c.moveNumber);
    EXPECT_EQ(budget.targetMs, c.targetMs) << c.what;
    EXPECT_EQ(budget.limitMs, c.limitMs) << c.what;
  }
}

TEST(TimeControl, MovesToGoIsCountedFromTheGameStart) {
  EXPECT_EQ(computeMovesToGo(1, 40), 40);
  EXPECT_EQ(computeMovesToGo(21, 20), 40);
  EXPECT_EQ(computeMovesToGo(21, 0), 0);
  EXPECT_EQ(computeMovesToGo(21, -5), 0);
  EXPECT_EQ(computeMovesToGo(1000000, INT32_MAX), INT32_MAX);
  EXPECT_EQ(computeMovesToGo(0, 1), 0);
}

}  // namespace
}  // namespace varnholt::protocol
