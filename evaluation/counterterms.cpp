// The counter terms of the positional stage: blocked pawns, men in the enemy half and
// double threats, read from the counters the piece pass leaves.
#include "board/bitboard.h"
#include "evaluation/evaltables.h"
#include "evaluation/pieces.h"
#include "evaluation/piecevalues.h"
#include "evaluation/relative.h"

namespace varnholt::evaluation {

using board::countBits;

namespace {

template <Color Us>
int blockedPawnCount(const Position& position) {
  return countBits(position.piecesOfType[PAWN | Us] & shiftBack<Us>(position.allPieces));
}

template <Color Us>
int menInEnemyHalfTerm(const Position& position, const EvalInfo& info) {
  const int men = countBits(position.piecesOfColor[Us] & (Us == WHITE ? blackHalf : whiteHalf));
  return (men + info.advancedPieceCount[Us]) * ADVANCED_MEN_WEIGHT[men < 5 ? men : 5];
}

}  // namespace

VARNHOLT_POPCOUNT_CLONES void evaluateBlockedPawns(const Position& position, EvalInfo& info) {
  info.score -= BLOCKED_PAWN_PENALTY * (blockedPawnCount<WHITE>(position) - blockedPawnCount<BLACK>(position));
}

VARNHOLT_POPCOUNT_CLONES void evaluateMenInEnemyHalf(const Position& position, EvalInfo& info) {
  info.score += menInEnemyHalfTerm<WHITE>(position, info) - menInEnemyHalfTerm<BLACK>(position, info);
}

template <Color Us>
void addMultipleAttackersBonus(EvalInfo& info) {
  if (info.threatCount[Us] > 1) info.score += whiteView<Us>(MULTIPLE_THREATS_BONUS);
}

template void addMultipleAttackersBonus<WHITE>(EvalInfo&);
template void addMultipleAttackersBonus<BLACK>(EvalInfo&);

}  // namespace varnholt::evaluation
