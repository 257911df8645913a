// The piece-square table: material plus square bonus of every man, as a PackedScore by
// piece code and square. Built once by initPieceSquareTables from the piece values of
// the evaluation parameters as they stand at start-up.
#pragma once

#include "board/types.h"

namespace varnholt::evaluation {

extern PackedScore pieceSquareTable[16][64];

void initPieceSquareTables();

}  // namespace varnholt::evaluation
