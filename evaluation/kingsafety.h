// King safety: the pawn shelter of each king (cached per thread by shelter key), the
// attack on it read from a 100-entry curve, the back-rank king test and the space
// term. initKingAttackInfo and initAttackWeights build its tables at start-up;
// clearShelterCache empties a thread's cache at a new game.
#pragma once

#include "board/position.h"
#include "evaluation/records.h"

namespace varnholt::evaluation {

void initKingAttackInfo();
void initAttackWeights();

// The danger to Us's king: its shelter value plus the weight of the attack.
template <Color Us>
int evaluateKingSafety(const Position& position, EvalInfo& info);
// 1 when the other colour has a queen and at least three men besides pawns, its king
// included: only then are attacks on this colour's king counted.
int opponentHasQueenAndPieces(const Position& position, Color color);

// 1 when Us's king on its back rank has no escape to the second rank.
template <Color Us>
int isKingTrappedOnBackRank(const Position& position, const EvalInfo& info);

// (knights + bishops of both colours) squared.
int getMinorPieceCountSquared(const Position& position);
// Us's safe squares in its space zone.
template <Color Us>
int evaluateSpace(const Position& position, const EvalInfo& info);

// Empties all SHELTER_CACHE_SIZE entries.
void clearShelterCache(ShelterHashEntry* table);

}  // namespace varnholt::evaluation
