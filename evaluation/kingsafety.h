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

// The danger to the colour's king: its shelter value plus the weight of the attack.
int evaluateKingSafety(const Position& position, EvalInfo& info, Color color);
// 1 when the other colour has a queen and at least three men besides pawns, its king
// included: only then are attacks on this colour's king counted.
int opponentHasQueenAndPieces(const Position& position, Color color);

// 1 when the king on its back rank has no escape to the second rank.
int isWhiteKingTrappedOnBackRank(const Position& position, const EvalInfo& info);
int isBlackKingTrappedOnBackRank(const Position& position, const EvalInfo& info);

// (knights + bishops of both colours) squared.
int getMinorPieceCountSquared(const Position& position);
// The colour's safe squares in its space zone.
int evaluateSpace(const Position& position, const EvalInfo& info, Color color);

// Empties all SHELTER_CACHE_SIZE entries.
void clearShelterCache(ShelterHashEntry* table);

}  // namespace varnholt::evaluation
