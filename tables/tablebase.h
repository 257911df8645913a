// Endgame tables: all the rest of the engine sees of them.
#pragma once

namespace varnholt::tables {

int initTablebaseModule();

}  // namespace varnholt::tables
