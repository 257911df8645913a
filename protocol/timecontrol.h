// Turning the GUI's clock values into the search's time budget: a soft target and a
// hard limit in milliseconds. Pure functions; the "go" handler keeps the clocks.
#pragma once

#include <cstdint>

namespace varnholt {

constexpr int32_t MOVETIME_MARK = -1;  // timeLeft of a clock set by "movetime"

struct ClockState {
  int32_t movesToGo;  // moveNumber - 1 + m after "movestogo m" (m > 0), else 0
  int32_t increment;  // ms; the move time itself after "movetime"
  int32_t timeLeft;   // ms; MOVETIME_MARK after "movetime"
};

struct TimeBudget {
  int64_t targetMs;
  int64_t limitMs;
};

}  // namespace varnholt

namespace varnholt::protocol {

// Budget for the side whose clock this is, in the position with moveNumber. On a clock
// the hard limit leaves a reserve for the GUI's overhead of this move and for each later
// move to the control (the next one in sudden death). Both values are at least 1 ms; all
// arithmetic is 64-bit, so no clock value overflows.
TimeBudget computeTimeBudget(const ClockState& clock, int32_t moveNumber);
// movesToGo for "movestogo m" at moveNumber (0 when m is not positive), saturated.
int32_t computeMovesToGo(int32_t moveNumber, int32_t movesToGoWord);

}  // namespace varnholt::protocol
