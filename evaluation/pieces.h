// The piece pass (mobility, outposts, threats, x-rays, files, ranks and trapped
// pieces of every knight, bishop, rook and queen, with the attack maps and the attack
// on the enemy king) and the small counter terms of the positional stage, which read
// the counters the pass leaves (inline here, so that the driver's body holds them).
// initMobilityTables builds the mobility tables at start-up.
#pragma once

#include "board/bitboard.h"
#include "board/position.h"
#include "evaluation/evaltables.h"
#include "evaluation/piecevalues.h"
#include "evaluation/records.h"
#include "evaluation/relative.h"

namespace varnholt::evaluation {

void initMobilityTables();

// Visits every piece but pawns and kings, adding its terms to info.score; writes the
// attack maps (allAttacks without the queens) and the counters the later terms read.
void evaluatePieces(const Position& position, EvalInfo& info);
// 1 when no pawn of the other colour attacks the square now or after one safe push.
int isSquareSafeFromPawns(const EvalInfo& info, Color color, Square square);
// Us's pawns whose square ahead is occupied.
template <Color Us>
int blockedPawnCount(const Position& position) {
  return board::countBits(position.piecesOfType[PAWN | Us] & shiftBack<Us>(position.allPieces));
}
// Pawns whose square ahead is occupied.
inline void evaluateBlockedPawns(const Position& position, EvalInfo& info) {
  info.score -= BLOCKED_PAWN_PENALTY * (blockedPawnCount<WHITE>(position) - blockedPawnCount<BLACK>(position));
}

// Us's men in the enemy half with its advanced rooks and queens, weighted by how many
// men stand there.
template <Color Us>
int menInEnemyHalfTerm(const Position& position, const EvalInfo& info) {
  const int men = board::countBits(position.piecesOfColor[Us] & (Us == WHITE ? blackHalf : whiteHalf));
  return (men + info.advancedPieceCount[Us]) * ADVANCED_MEN_WEIGHT[men < 5 ? men : 5];
}
// Men standing in the enemy half, weighted by how many there are.
inline void evaluateMenInEnemyHalf(const Position& position, EvalInfo& info) {
  info.score += menInEnemyHalfTerm<WHITE>(position, info) - menInEnemyHalfTerm<BLACK>(position, info);
}

// A bonus for Us when it threatens more than one piece.
template <Color Us>
void addMultipleAttackersBonus(EvalInfo& info) {
  if (info.threatCount[Us] > 1) info.score += whiteView<Us>(MULTIPLE_THREATS_BONUS);
}

}  // namespace varnholt::evaluation
