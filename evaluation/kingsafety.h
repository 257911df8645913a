// King safety: the pawn shelter of each king (cached per thread by shelter key), the
// attack on it read from a 100-entry curve, the back-rank king test and the space
// term. initKingAttackInfo and initAttackWeights build its tables at start-up;
// clearShelterCache empties a thread's cache at a new game. The small terms are inline
// here so that the driver's popcount body holds them.
#pragma once

#include <cstdint>

#include "board/bitboard.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "evaluation/evaltables.h"
#include "evaluation/records.h"
#include "evaluation/relative.h"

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
// Computes Us's shelter value, the mean of the current square's and the best square
// castling can still reach, and stores it with the key in the entry.
template <Color Us>
int storeShelterValue(const Position& position, ShelterHashEntry& entry, uint64_t key);
// Us's shelter value through the cache, by the key shelterHashKey gives.
template <Color Us>
int cachedShelterValue(const Position& position, ShelterHashEntry* cache, uint64_t key) {
  ShelterHashEntry& entry = cache[key & (SHELTER_CACHE_SIZE - 1)];
  if (key != 0 && entry.key == key) return entry.value;
  return storeShelterValue<Us>(position, entry, key);
}
// The same for a colour known only at run time.
int getKingShelterValue(const Position& position, Color color, ShelterHashEntry* cache);

// The attackers on Us's king: the enemy pieces that hit its zone, and half the enemy
// pawns on squares from which they attack a square beside it, the one ahead left out.
template <Color Us>
int countKingAttackers(const Position& position, const EvalInfo& info) {
  constexpr Color Them = otherColor(Us);
  const Square king = position.kingSquare[Us];
  const Bitboard stormSquares = kingAttackInfo[king][Them] & ~shiftForward<Us>(board::setMask[king]);
  const int storm = board::countBits(position.piecesOfType[PAWN | Them] & stormSquares);
  return packedEndgameValue(info.kingAttack[Them]) + storm / 2;
}
// The weight of the attack on Us's king read from the curve, for a king that counts
// attacks and has at least two attackers (countKingAttackers).
template <Color Us>
int weighKingAttack(const Position& position, const EvalInfo& info, int shelter, int attackers);
// The danger to Us's king: its shelter value plus the weight of the attack, which is
// attackWeight[0] while fewer than two attackers take part. Most kings are not under
// attack, so those tests stay here and the weighing is out of line. The driver passes
// the shelter key it has already computed to ask for the entry early.
template <Color Us>
int evaluateKingSafety(const Position& position, EvalInfo& info, uint64_t shelterKey) {
  const int shelter = cachedShelterValue<Us>(position, info.shelterCache, shelterKey);
  if (!info.kingSafetyActive[Us] || info.kingAttackHits[otherColor(Us)] == 0) return shelter + attackWeight[0];
  const int attackers = countKingAttackers<Us>(position, info);
  if (attackers < 2) return shelter + attackWeight[0];
  return shelter + weighKingAttack<Us>(position, info, shelter, attackers);
}
template <Color Us>
int evaluateKingSafety(const Position& position, EvalInfo& info) {
  return evaluateKingSafety<Us>(position, info, shelterHashKey(position, Us));
}

// 1 when the other colour has a queen and at least three men besides pawns, its king
// included: only then are attacks on this colour's king counted.
inline int opponentHasQueenAndPieces(const Position& position, Color color) {
  const Color enemy = otherColor(color);
  return position.piecesOfType[QUEEN | enemy] != 0 &&
         position.numberOfPieces[enemy] - position.numberOfPawns[enemy] >= 3;
}

// 1 when Us's king on its back rank has no escape to the second rank: every square
// beside and ahead of the king on the second rank is a pawn that cannot move or is
// attacked.
template <Color Us>
int isKingTrappedOnBackRank(const Position& position, const EvalInfo& info) {
  constexpr Color Them = otherColor(Us);
  const Square king = position.kingSquare[Us];
  if (relativeRank<Us>(king) != 0) return 0;
  const Bitboard ownPawns = position.piecesOfType[PAWN | Us];
  const Bitboard stuckPawns = ownPawns & shiftBack<Us>(ownPawns | position.piecesOfColor[Them]);
  const Bitboard exits = board::getKingAttacks(king) & relativeRankSquares<Us>(1);
  return (exits & ~stuckPawns & ~info.allAttacks[Them]) == 0;
}

// (knights + bishops of both colours) squared.
inline int getMinorPieceCountSquared(const Position& position) {
  const Bitboard* men = position.piecesOfType;
  const int minors = board::countBits(men[WHITE_KNIGHT] | men[WHITE_BISHOP] | men[BLACK_KNIGHT] | men[BLACK_BISHOP]);
  return minors * minors;
}
// Us's safe squares in its space zone.
template <Color Us>
int evaluateSpace(const Position& position, const EvalInfo& info) {
  constexpr Color Them = otherColor(Us);
  const Bitboard ownPawns = position.piecesOfType[PAWN | Us];
  const Bitboard safe = spaceZone[Us] & ~ownPawns & ~info.pawnEntry->pawnAttacks[Them] &
                        ~(info.allAttacks[Them] & ~info.allAttacks[Us]);
  const Bitboard behindPawns = shiftBack<Us>(ownPawns) | shiftBack<Us>(shiftBack<Us>(ownPawns));
  // The zone lies in Us's half, so its doubly counted squares moved into the other half
  // share one count with the rest.
  const Bitboard doubled = safe & behindPawns;
  return board::countBits(safe | (Us == WHITE ? doubled << 32 : doubled >> 32));
}

// Empties all SHELTER_CACHE_SIZE entries.
void clearShelterCache(ShelterHashEntry* table);

}  // namespace varnholt::evaluation
