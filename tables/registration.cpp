#include "tables/tablebase.h"

namespace varnholt::tables {

// Placeholder until endgame tables are built: no tables are registered.
int initTablebaseModule() { return 0; }

int initTablebases(const char*) { return 0; }

}  // namespace varnholt::tables
