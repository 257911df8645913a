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
      // The limit never exceeds the clock, whatever the increment adds.
      {"huge clock", {0, INT32_MAX, INT32_MAX}, 1, 2142114937, 2147483527},
      {"huge clock, huge moves to go", {INT32_MAX, INT32_MAX, INT32_MAX}, 1, 1, 4},
      {"move number 0 with moves to go", {1, 0, 10000}, 0, 4750, 4750},
      // Short clocks: the limit leaves 120 ms for this move's overhead and 150 ms for
      // each later move of the control (less what its increment brings).
      {"40/10: 1369 ms for the last 7 moves", {40, 0, 1369}, 34, 185, 349},
      {"40/20: 500 ms for the last 3 moves", {40, 0, 500}, 38, 157, 80},
      {"last move of the control on 9 ms", {40, 0, 9}, 40, 3, 1},
      {"increment pays the reserve", {40, 200, 1369}, 34, 185, 649},
      {"increment pays part of the reserve", {40, 100, 700}, 34, 95, 280},
      {"sudden death: 2.3 s + 3 s", {0, 3000, 2300}, 30, 2959, 2180},
      {"sudden death on 280 ms", {0, 0, 280}, 50, 8, 10},
      {"sudden death on 200 ms", {0, 0, 200}, 50, 5, 1},
      {"movetime is not capped", {0, 50, MOVETIME_MARK}, 1, 95, 47},
  };
  for (const Case& c : cases) {
    TimeBudget budget = computeTimeBudget(c.clock, c.moveNumber);
    EXPECT_EQ(budget.targetMs, c.targetMs) << c.what;
    EXPECT_EQ(budget.limitMs, c.limitMs) << c.what;
  }
}

// The GUI's view of the clock: each move costs the engine's time plus what the adapter
// and the GUI add; the increment arrives after the move.
constexpr int64_t GUI_LAG_MS = 100;

// Even when every move takes its whole hard limit, the clock lasts through three
// controls of 40 moves.
TEST(TimeControl, EveryMoveAtItsLimitStillReachesTheControl) {
  for (int32_t base : {5000, 10000, 20000, 60000, 300000}) {
    for (int32_t increment : {0, 100, 1000}) {
      int64_t clock = base;
      for (int32_t moveNumber = 1; moveNumber <= 120; ++moveNumber) {
        int32_t movesToGo = 40 - (moveNumber - 1) % 40;
        ClockState state{computeMovesToGo(moveNumber, movesToGo), increment, static_cast<int32_t>(clock)};
        clock -= computeTimeBudget(state, moveNumber).limitMs + GUI_LAG_MS;
        ASSERT_GT(clock, 0) << base << " ms per 40 moves + " << increment << " ms, move " << moveNumber;
        clock += increment;
        if (movesToGo == 1) clock += base;
      }
    }
  }
}

// Sudden death with an increment that covers the lag: no move spends what the next needs.
TEST(TimeControl, SuddenDeathWithIncrementNeverRunsOut) {
  for (int32_t base : {1000, 10000, 60000}) {
    for (int32_t increment : {150, 1000, 3000}) {
      int64_t clock = base;
      for (int32_t moveNumber = 1; moveNumber <= 300; ++moveNumber) {
        ClockState state{0, increment, static_cast<int32_t>(clock)};
        clock -= computeTimeBudget(state, moveNumber).limitMs + GUI_LAG_MS;
        ASSERT_GT(clock, 0) << base << " ms + " << increment << " ms, move " << moveNumber;
        clock += increment;
      }
    }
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
