// The root driver's budget rule: after each iteration, how much elapsed time still
// allows the next one. A pure function of the iteration's outcome, so it can be
// checked without running a search; the driver keeps the record between iterations.
#pragma once

#include <cstdint>

#include "search/margins.h"

namespace varnholt::search {

// The value fell by more than UNSETTLED_DROP below the previous iteration's: the result
// is unsettled, and the budget grows.
constexpr inline bool hasValueFallen(int value, int previousValue) { return value < previousValue - UNSETTLED_DROP; }

struct IterationTiming {
  int64_t targetMs;            // T, the soft target
  int64_t elapsedMs;           // since the search started
  int32_t value;               // the best root move's value after this iteration
  int32_t prevIterationValue;  // the previous iteration's value (NO_VALUE before the first)
  int32_t prevSearchValue;     // the value sent after the previous search
  int32_t minSeen;             // lowest and highest values once T/32 has passed; the
  int32_t maxSeen;             //   rule updates both
  int32_t rootMoveCount;
  uint8_t bestMoveChanged;
  uint8_t easyMove;            // cleared by the rule when the value falls late
};

// The elapsed time up to which another iteration may start (all divisions truncate):
// T/16 with one root move; 4T when the value fell by more than 50; T when another root
// move became best; T/4 (easy move and not below the reference) or T/2 when the value
// holds or the values stay within 50; T otherwise.
int64_t computeIterationBudget(IterationTiming& timing);

}  // namespace varnholt::search
