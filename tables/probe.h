// The probe's parts below probeTablebase (tables/tablebase.h): the value reader, the
// registration tests of a table side and the square lists. readTablebaseValue runs
// under tablebaseLock; the others only read registration's state.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace varnholt::tables {

// The raw value of an entry (0 draw, 1..32766 the side to move wins, below 0 it loses)
// or TABLE_VALUE_NONE. Side 1 of a symmetric table reads side 0's data.
int readTablebaseValue(int id, int side, uint64_t index);

// The probe's score of a raw value: TABLEBASE_NO_RESULT for TABLE_VALUE_NONE and for
// values with no distance, or whose score would leave +-30000 or lose its sign.
int tablebaseRawToScore(int raw);

// True when any extent of the side has a registered file.
bool isTableRegistered(int id, int side);
bool tbExtentFilePresent(int id, int side, int extent);

// Writes the squares of the set from the highest down; count is their number.
void listPieceSquares(Bitboard set, int& count, int32_t* slots);

}  // namespace varnholt::tables
