// The piece pass (mobility, outposts, threats, x-rays, files, ranks and trapped
// pieces of every knight, bishop, rook and queen, with the attack maps and the attack
// on the enemy king) and the small counter terms of the positional stage.
// initMobilityTables builds the mobility tables at start-up.
#pragma once

#include "board/position.h"
#include "evaluation/records.h"

namespace varnholt::evaluation {

void initMobilityTables();

// Visits every piece but pawns and kings, adding its terms to info.score and its
// attacks to the attack maps.
void evaluatePieces(const Position& position, EvalInfo& info);
// 1 when no pawn of the other colour attacks the square now or after one safe push.
int isSquareSafeFromPawns(const EvalInfo& info, Color color, Square square);
// Pawns whose square ahead is occupied.
void evaluateBlockedPawns(const Position& position, EvalInfo& info);
// Men standing in the enemy half, weighted by how many there are.
void evaluateMenInEnemyHalf(const Position& position, EvalInfo& info);
// A bonus for Us when it threatens more than one piece.
template <Color Us>
void addMultipleAttackersBonus(EvalInfo& info);

}  // namespace varnholt::evaluation
