#include "tables/tablebase.h"

namespace varnholt::tables {

// Placeholder until endgame tables are built: there is no cache to size.
int allocateTablebaseCache(int32_t) { return 0; }

}  // namespace varnholt::tables
