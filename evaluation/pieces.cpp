#include "evaluation/pieces.h"

namespace varnholt::evaluation {

// Placeholder: the mobility tables come with the piece terms.
void initMobilityTables() {}

// Placeholder: adds nothing yet and leaves the piece attack maps empty.
void evaluatePieces(const Position&, EvalInfo&) {}

// Placeholder: adds nothing yet.
void evaluateBlockedPawns(const Position&, EvalInfo&) {}

// Placeholder: adds nothing yet.
void evaluateMenInEnemyHalf(const Position&, EvalInfo&) {}

// Placeholder: adds nothing yet.
template <Color Us>
void addMultipleAttackersBonus(EvalInfo&) {}

template void addMultipleAttackersBonus<WHITE>(EvalInfo&);
template void addMultipleAttackersBonus<BLACK>(EvalInfo&);

}  // namespace varnholt::evaluation
