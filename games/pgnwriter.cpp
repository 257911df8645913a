#include "games/pgn.h"

namespace varnholt::games {

// Placeholder until PGN is built.
int initPgnModule() { return 0; }

}  // namespace varnholt::games
