// The material table: each colour's material summarised as a 9-bit class, and per
// pair of classes the winning chance and special endgame rule of each colour.
// initMaterialClassTable (run by the Position module's initialiser) fills
// materialClassTable, initMaterialInfo (run by initEvaluationModule) the records.
#pragma once

#include <cstdint>

namespace varnholt::evaluation {

// Class layout: queen flag, rooks (2 bits), light and dark bishop flags, knights
// (2 bits), pawns (2 bits); counts capped at 3, queens at 1.
constexpr int CLASS_LIGHT_BISHOP = 8;
constexpr int CLASS_DARK_BISHOP = 16;
constexpr int MATERIAL_CLASS_COUNT = 512;
constexpr int MATERIAL_CLASS_TABLE_SIZE = 9 * 4096;  // pawns 0..8 times the 12 counter bits

// The special endgame rules a colour's material can get, by id; getEndgameScaleFactor
// applies them.
enum ScaleRule : int32_t {
  NO_SCALE_RULE = 0,
  SCALE_PAWNS_ONLY = 1,
  SCALE_TWO_KNIGHTS_VS_PAWNS = 2,
  SCALE_BISHOP_AND_PAWNS = 3,
  SCALE_ROOK_PAWN_VS_BISHOP = 4,  // marks the ending only: its factor is 16
  SCALE_ROOK_PAWN_VS_ROOK = 5,
  SCALE_ROOK_TWO_PAWNS_VS_ROOK = 6,
  SCALE_QUEEN_PAWN_VS_QUEEN = 7,
  SCALE_QUEEN_TWO_PAWNS_VS_QUEEN = 8,
};

struct MaterialInfo {
  uint8_t winningChance[2];  // 0..16 by colour; 16 = not scaled
  int32_t scaleRule[2];      // a ScaleRule
};

// Written only at start-up (see above).
extern int32_t materialClassTable[MATERIAL_CLASS_TABLE_SIZE];  // [pawns * 4096 + (signature half & 0xfff)]
extern MaterialInfo materialInfo[MATERIAL_CLASS_COUNT * MATERIAL_CLASS_COUNT];  // [white + 512 * black]

void initMaterialClassTable();
void initMaterialInfo();

// The material rules, on classes: x is the colour judged, y its opponent.
struct MaterialVerdict {
  bool canWin;
  int ruleId;  // a ScaleRule
};
struct ClassPair {
  int x, y;
};
MaterialVerdict classifyMaterial(int x, int y);
// Trades equal material, one trade a pass, until nothing can be traded; pawns stay.
ClassPair removeBalancedMaterial(int x, int y);
// The winning chance of x with pawns, and of x without pawns.
int computeWinningChances(int x, int y);
int computeReducedChances(int x, int y);

}  // namespace varnholt::evaluation
