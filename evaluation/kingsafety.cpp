#include "evaluation/kingsafety.h"

#include <initializer_list>

#include "evaluation/evaluation.h"

namespace varnholt::evaluation {

// Placeholder: the king-attack squares come with the king-safety terms.
void initKingAttackInfo() {}

// Placeholder: the attack curve comes with the king-safety terms.
void initAttackWeights() {}

// Placeholder: no danger yet.
int evaluateKingSafety(const Position&, EvalInfo&, Color) { return 0; }

int opponentHasQueenAndPieces(const Position& position, Color color) {
  const Color enemy = otherColor(color);
  return getPieceTypeCount(position, QUEEN | enemy) > 0 &&
         position.numberOfPieces[enemy] - position.numberOfPawns[enemy] >= 3;
}

// Placeholder: never trapped yet.
int isWhiteKingTrappedOnBackRank(const Position&, const EvalInfo&) { return 0; }

// Placeholder: never trapped yet.
int isBlackKingTrappedOnBackRank(const Position&, const EvalInfo&) { return 0; }

int getMinorPieceCountSquared(const Position& position) {
  int minors = 0;
  for (PieceCode piece : {WHITE_KNIGHT, WHITE_BISHOP, BLACK_KNIGHT, BLACK_BISHOP})
    minors += getPieceTypeCount(position, piece);
  return minors * minors;
}

// Placeholder: no space yet.
int evaluateSpace(const Position&, const EvalInfo&, Color) { return 0; }

void clearShelterCache(ShelterHashEntry* table) {
  for (int slot = 0; slot < SHELTER_CACHE_SIZE; ++slot) table[slot].key = 0;
}

}  // namespace varnholt::evaluation
