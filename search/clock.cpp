#include <ctime>

#include "search/context.h"

namespace varnholt::search {

int32_t timeCheckCount;

int64_t getTimestampMs() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Read as 64-bit seconds and nanoseconds, so the value never turns negative in the
// i386 build, where a 32-bit microsecond count would after about 36 minutes.
int64_t getCpuTimeMs() {
  timespec used;
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0) return 0;
  int64_t microseconds = static_cast<int64_t>(used.tv_sec) * 1000000 + used.tv_nsec / 1000;
  return microseconds / 1000;
}

void checkHardLimit(SearchContext& context, int64_t nowMs) {
  if (context.limitMs != 0 && nowMs - context.startMs >= context.limitMs &&
      loadRelaxed(context.state) == STATE_RUNNING && loadRelaxed(context.ponderMode) == 0) {
    storeRelaxed(context.state, STATE_STOP);
  }
}

void checkTimeAndReport(SearchContext& context) {
  context.lastCheckMs = getTimestampMs();
  checkHardLimit(context, context.lastCheckMs);
  // Shared by all threads without a lock: a lost count only shifts the next report.
  int32_t count = loadRelaxed(timeCheckCount);
  storeRelaxed(timeCheckCount, static_cast<int32_t>(static_cast<uint32_t>(count) + 1));
  if (count % 10 == 0 && context.eventCallback != nullptr) context.eventCallback(EVENT_STATISTICS, context);
}

}  // namespace varnholt::search
