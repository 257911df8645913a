#include "evaluation/psqt.h"

namespace varnholt::evaluation {

PackedScore pieceSquareTable[16][64];

void initPieceSquareTables() {}

}  // namespace varnholt::evaluation
