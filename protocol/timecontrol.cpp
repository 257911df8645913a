#include "protocol/timecontrol.h"

#include <algorithm>

namespace varnholt::protocol {

TimeBudget computeTimeBudget(const ClockState& clock, int32_t moveNumber) {
  const int64_t t = clock.timeLeft;
  const int64_t inc = clock.increment;
  const int64_t g = clock.movesToGo;
  // Moves left until the next time control; only meaningful with a positive count.
  int64_t r = 0;
  if (g > 0) {
    const int64_t n = static_cast<int64_t>(moveNumber) - 1;
    r = g - n % g;
  }
  int64_t target;
  int64_t limit;
  if (t < 0) {
    target = 2 * inc;
    limit = inc;
  } else if (g > 0) {
    target = t / std::max<int64_t>(2, r);
    limit = 5 * t / std::max<int64_t>(10, r);
  } else {
    target = inc > 0 ? t / 20 + inc : t / 30;
    limit = std::min(t / 4 + inc, std::max(t + inc - 2250, t / 10));
  }
  return TimeBudget{std::max<int64_t>(1, target * 95 / 100), std::max<int64_t>(1, limit * 95 / 100)};
}

int32_t computeMovesToGo(int32_t moveNumber, int32_t movesToGoWord) {
  if (movesToGoWord <= 0) return 0;
  int64_t count = static_cast<int64_t>(moveNumber) - 1 + movesToGoWord;
  return static_cast<int32_t>(std::clamp<int64_t>(count, 0, INT32_MAX));
}

}  // namespace varnholt::protocol
