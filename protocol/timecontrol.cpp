#include "protocol/timecontrol.h"

#include <algorithm>

namespace varnholt::protocol {

namespace {

// What a GUI or an adapter adds to every move beyond the engine's own time (PolyGlot
// with xboard: 60-100 ms), with room for sending the answer.
constexpr int64_t MOVE_OVERHEAD_MS = 120;
// The least search a later move should still get.
constexpr int64_t LATER_MOVE_SEARCH_MS = 30;
// Without a move count, the next move is the one to keep a reserve for.
constexpr int64_t SUDDEN_DEATH_LATER_MOVES = 1;

// The most one move may take from clock t so that each of laterMoves moves still has
// its overhead and a short search; an increment, which arrives after each move, pays
// for as much of that as it covers.
int64_t clockReserveCap(int64_t t, int64_t inc, int64_t laterMoves) {
  const int64_t perLaterMove = std::max<int64_t>(0, MOVE_OVERHEAD_MS + LATER_MOVE_SEARCH_MS - inc);
  return t - MOVE_OVERHEAD_MS - laterMoves * perLaterMove;
}

}  // namespace

TimeBudget computeTimeBudget(const ClockState& clock, int32_t moveNumber) {
  const int64_t t = clock.timeLeft;
  const int64_t inc = clock.increment;
  const int64_t g = clock.movesToGo;
  // Moves left until the next time control, this one included; only meaningful with a
  // positive count.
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
  limit = limit * 95 / 100;
  // A fixed move time is the GUI's to keep; a clock must last to the control.
  if (t >= 0) limit = std::min(limit, clockReserveCap(t, inc, g > 0 ? r - 1 : SUDDEN_DEATH_LATER_MOVES));
  return TimeBudget{std::max<int64_t>(1, target * 95 / 100), std::max<int64_t>(1, limit)};
}

int32_t computeMovesToGo(int32_t moveNumber, int32_t movesToGoWord) {
  if (movesToGoWord <= 0) return 0;
  int64_t count = static_cast<int64_t>(moveNumber) - 1 + movesToGoWord;
  return static_cast<int32_t>(std::clamp<int64_t>(count, 0, INT32_MAX));
}

}  // namespace varnholt::protocol
