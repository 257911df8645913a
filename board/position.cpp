#include "board/position.h"

namespace varnholt::board {

int initPositionModule() { return 0; }

}  // namespace varnholt::board
