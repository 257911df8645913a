// The game record's PGN side: reading, writing and standard algebraic notation.
#pragma once

namespace varnholt::games {

int initPgnModule();

}  // namespace varnholt::games
