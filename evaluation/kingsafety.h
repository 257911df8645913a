// King safety: the pawn shelter of each king (cached per thread by shelter key), the
// attack on it read from a 100-entry curve, the back-rank king test and the space
// term. initKingAttackInfo and initAttackWeights build its tables at start-up;
// clearShelterCache empties a thread's cache at a new game.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/zobrist.h"
#include "evaluation/records.h"

namespace varnholt::evaluation {

constexpr int ATTACK_WEIGHT_SIZE = 100;

// Written only by initKingAttackInfo: by king square and pawn colour, the squares from
// which a pawn of that colour attacks a neighbour square of the king.
extern Bitboard kingAttackInfo[64][2];
// Written only by initAttackWeights: the danger of an attack by its units, 0..500.
extern int attackWeight[ATTACK_WEIGHT_SIZE];

void initKingAttackInfo();
void initAttackWeights();

// The colour's shelter cache key, covering all its shelter value depends on: the pawns,
// the colour's king square and its castling rights.
inline uint64_t shelterHashKey(const Position& position, Color color) {
  const int rights = position.castlingRights;
  return position.pawnHashValue ^ board::zobristKeys[color][position.kingSquare[color]] ^
         board::zobristKeys[2][color == WHITE ? 16 + (rights & 3) : 32 + (rights & 12)];
}
// The pawn shelter of a king of the colour standing on the square, from the pawns alone.
int evaluateKingShelter(const Position& position, Square king, Color color);
// The colour's shelter value through the cache: the mean of the current square's and
// the best square castling can still reach.
int getKingShelterValue(const Position& position, Color color, ShelterHashEntry* cache);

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
