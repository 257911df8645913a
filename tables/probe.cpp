#include "tables/tablebase.h"

namespace varnholt::tables {

uint8_t tablebasesAvailable = 0;

// No table files are read yet, so there is never a value to give.
int probeTablebase(const Position&) { return TABLEBASE_NO_RESULT; }

}  // namespace varnholt::tables
