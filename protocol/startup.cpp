#include "protocol/startup.h"

#include "board/bitboard.h"

namespace varnholt::protocol {

void initAllModules() {
  board::initGeometryTables();
  board::initBitboardModule();
}

}  // namespace varnholt::protocol
