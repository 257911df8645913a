/*
 * Turns an iteration's outcome into an elapsed-time limit: the range of seen values is updated
 * first, then the first matching case decides, so a fallen value outranks a changed best move.
 */
#include "search/timedecision.h"

#include <algorithm>

namespace varnholt::search {

int64_t computeIterationBudget(IterationTiming& timing) {
  const int64_t target = timing.targetMs;
  const bool pastEarlyPhase = timing.elapsedMs >= target / 32;
  if (pastEarlyPhase) {
    timing.minSeen = std::min(timing.minSeen, timing.value);
    timing.maxSeen = std::max(timing.maxSeen, timing.value);
  }
  const int reference = std::max(timing.prevIterationValue, timing.prevSearchValue);
  const int spread =
      std::max(timing.maxSeen, timing.prevSearchValue) - std::min(timing.minSeen, timing.prevSearchValue);

  if (timing.rootMoveCount == 1) return target / 16;
  if (hasValueFallen(timing.value, timing.prevIterationValue)) {
    if (pastEarlyPhase) timing.easyMove = 0;
    return 4 * target;
  }
  if (timing.bestMoveChanged) return target;
  // With previous values 20 and 30 the reference is 30, so a value of 25 with a small spread gives
  // T/2 even for an easy move.
  if (timing.value >= reference || spread < STABLE_SPREAD)
    return timing.easyMove && timing.value >= reference ? target / 4 : target / 2;
  return target;
}

}  // namespace varnholt::search
