#include "evaluation/kingsafety.h"

#include <initializer_list>

#include "evaluation/evaluation.h"

namespace varnholt::evaluation {

// Placeholder: the king-attack squares come with the king-safety terms.
void initKingAttackInfo() {}

// Placeholder: the attack curve comes with the king-safety terms.
void initAttackWeights() {}

// Placeholder: no danger yet.
template <Color Us>
int evaluateKingSafety(const Position&, EvalInfo&) {
  return 0;
}

int opponentHasQueenAndPieces(const Position& position, Color color) {
  const Color enemy = otherColor(color);
  return getPieceTypeCount(position, QUEEN | enemy) > 0 &&
         position.numberOfPieces[enemy] - position.numberOfPawns[enemy] >= 3;
}

// Placeholder: never trapped yet.
template <Color Us>
int isKingTrappedOnBackRank(const Position&, const EvalInfo&) {
  return 0;
}

int getMinorPieceCountSquared(const Position& position) {
  int minors = 0;
  for (PieceCode piece : {WHITE_KNIGHT, WHITE_BISHOP, BLACK_KNIGHT, BLACK_BISHOP})
    minors += getPieceTypeCount(position, piece);
  return minors * minors;
}

// Placeholder: no space yet.
template <Color Us>
int evaluateSpace(const Position&, const EvalInfo&) {
  return 0;
}

void clearShelterCache(ShelterHashEntry* table) {
  for (int slot = 0; slot < SHELTER_CACHE_SIZE; ++slot) table[slot].key = 0;
}

template int evaluateKingSafety<WHITE>(const Position&, EvalInfo&);
template int evaluateKingSafety<BLACK>(const Position&, EvalInfo&);
template int isKingTrappedOnBackRank<WHITE>(const Position&, const EvalInfo&);
template int isKingTrappedOnBackRank<BLACK>(const Position&, const EvalInfo&);
template int evaluateSpace<WHITE>(const Position&, const EvalInfo&);
template int evaluateSpace<BLACK>(const Position&, const EvalInfo&);

}  // namespace varnholt::evaluation
