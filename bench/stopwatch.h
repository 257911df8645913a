// Wall-clock time for the measuring programs: one steady clock and one way to read it.
#pragma once

#include <chrono>

namespace varnholt::bench {

using Stopwatch = std::chrono::steady_clock;

// Seconds since start, as a fraction.
inline double secondsSince(Stopwatch::time_point start) {
  return std::chrono::duration<double>(Stopwatch::now() - start).count();
}

}  // namespace varnholt::bench
