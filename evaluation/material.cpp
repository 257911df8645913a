#include "evaluation/material.h"

#include <algorithm>

#include "board/position.h"

namespace varnholt::evaluation {

int32_t materialClassTable[MATERIAL_CLASS_TABLE_SIZE];
MaterialInfo materialInfo[MATERIAL_CLASS_COUNT * MATERIAL_CLASS_COUNT];

namespace {

constexpr int PAWN_COUNT_SHIFT = 12;  // the bishop counter's place, unused by the class

struct Judgement {
  int winningChance;
  int scaleRule;
};

Judgement judgeMaterial(int x, int y) {
  const MaterialVerdict verdict = classifyMaterial(x, y);
  if (!verdict.canWin) return {0, verdict.ruleId};
  if (x >> 7) return {computeWinningChances(x, y), verdict.ruleId};
  const ClassPair reduced = removeBalancedMaterial(x, y);
  if (!classifyMaterial(reduced.x, reduced.y).canWin) return {1, verdict.ruleId};
  return {computeReducedChances(x, y), verdict.ruleId};
}

}  // namespace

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
          materialClassTable[index] =
              std::min(queens, 1) + 2 * std::min(rooks, 3) + 32 * std::min(knights, 3) + 128 * std::min(pawns, 3);
        }
}

void initMaterialInfo() {
  for (int white = 0; white < MATERIAL_CLASS_COUNT; ++white)
    for (int black = 0; black < MATERIAL_CLASS_COUNT; ++black) {
      MaterialInfo& record = materialInfo[white + MATERIAL_CLASS_COUNT * black];
      const Judgement whiteSide = judgeMaterial(white, black), blackSide = judgeMaterial(black, white);
      record.winningChance[WHITE] = static_cast<uint8_t>(whiteSide.winningChance);
      record.winningChance[BLACK] = static_cast<uint8_t>(blackSide.winningChance);
      record.scaleRule[WHITE] = whiteSide.scaleRule;
      record.scaleRule[BLACK] = blackSide.scaleRule;
    }
}

}  // namespace varnholt::evaluation
