#include "board/movepicker.h"

namespace varnholt::board {

// Placeholder until move generation is built.
int initMovegenerationModule() { return 0; }

}  // namespace varnholt::board
