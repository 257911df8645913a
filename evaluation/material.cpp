/*
 * Builds the lookup that turns a colour's pawn count and signature counters into its material
 * class, leaving out the bishops, whose flags getMaterialIndex adds.
 */
#include "evaluation/material.h"

#include <algorithm>
#include <iterator>

#include "board/position.h"

namespace varnholt::evaluation {

int32_t materialClassTable[MATERIAL_CLASS_TABLE_SIZE];
MaterialInfo materialInfo[MATERIAL_CLASS_COUNT * MATERIAL_CLASS_COUNT];

namespace {

constexpr int PAWN_COUNT_SHIFT = 12;  // the bishop counter's place, unused by the class

}  // namespace

// White's shifts serve both colours, because the reader moves Black's half down first. Counts
// outside the loops keep class 0.
void initMaterialClassTable() {
  std::fill(std::begin(materialClassTable), std::end(materialClassTable), 0);
  const int queenShift = board::materialSignatureShift[WHITE_QUEEN];
  const int rookShift = board::materialSignatureShift[WHITE_ROOK];
  const int knightShift = board::materialSignatureShift[WHITE_KNIGHT];
  for (int pawns = 0; pawns <= 8; ++pawns)
    for (int queens = 0; queens <= 9; ++queens)
      for (int rooks = 0; rooks <= 10; ++rooks)
        for (int knights = 0; knights <= 10; ++knights) {
          const int index = pawns << PAWN_COUNT_SHIFT | queens << queenShift | rooks << rookShift |
                            knights << knightShift;
          // One rook and five pawns give 2 + 128 * 3 = 386.
          materialClassTable[index] =
              std::min(queens, 1) + 2 * std::min(rooks, 3) + 32 * std::min(knights, 3) + 128 * std::min(pawns, 3);
        }
}

}  // namespace varnholt::evaluation
