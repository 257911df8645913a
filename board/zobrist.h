// The Zobrist key table: row = piece code, column = square. Row 0 doubles as the keys
// of the castling-rights values (columns 0..15) and of the en-passant squares.
#pragma once

#include <cstdint>

namespace varnholt::board {

extern const uint64_t zobristKeys[16][64];

}  // namespace varnholt::board
