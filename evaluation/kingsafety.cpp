/*
 * Rates how exposed a king is, in numbers that grow with the danger. Two tables are filled once at
 * start-up: the squares from which pawns bear on a king's surroundings, and a curve that turns
 * attack units into a danger value. The shelter half reads only pawns, king square and castling
 * rights, so its result can be kept in a cache entry under a key covering just those. The attack
 * half reads the attack maps and counters in EvalInfo for both colours, so the piece pass must
 * have filled them first, and it takes the shelter value as one of its inputs.
 */
#include "evaluation/kingsafety.h"

#include <algorithm>

#include "board/bitboard.h"
#include "evaluation/evaltables.h"
#include "evaluation/evaluation.h"
#include "evaluation/relative.h"

namespace varnholt::evaluation {

using board::countBits;
using board::fileMask;
using board::getKingAttacks;
using board::getKnightAttacks;
using board::highestSquare;
using board::lowestSquare;
using board::pieceAttacks;
using board::rankMask;
using board::setMask;

Bitboard kingAttackInfo[64][2];
int attackWeight[ATTACK_WEIGHT_SIZE];

namespace {

// Shelter values by the relative rank of the nearest pawn found, 0 also for none.
enum ShelterFile { KING_FILE, EDGE_FILE, CENTRE_FILE };
// Bigger is worse: on the king file a pawn on its second rank costs 0, one rank further 15, a
// missing pawn 55.
constexpr int OWN_PAWN_SHELTER[3][8] = {
    {55, 0, 15, 40, 50, 55, 55, 55}, {30, 0, 5, 15, 20, 25, 25, 25}, {30, 0, 10, 20, 25, 30, 30, 30}};
// The peak is an enemy pawn on the third relative rank, 50 on the king file. A file without an
// enemy pawn costs 10, more than a distant pawn's 0.
constexpr int ENEMY_PAWN_STORM[3][8] = {
    {10, 0, 50, 20, 10, 0, 0, 0}, {5, 0, 35, 15, 5, 0, 0, 0}, {10, 0, 50, 20, 10, 0, 0, 0}};
// By the king file's distance from the nearer edge.
constexpr int DIAGONAL_PAWN_SHELTER[4][8] = {
    {10, 0, 2, 4, 6, 8, 10, 10}, {8, 0, 2, 4, 6, 7, 8, 8}, {6, 0, 2, 3, 4, 5, 6, 6}, {4, 0, 1, 2, 3, 4, 4, 4}};
constexpr int EMPTY_SHELTER_VALUE = 10;  // stands for a computed total of 0

constexpr int ATTACK_WEIGHT_SLOPE = 12;   // w[i] = 12 i^2 / 100 before the clamps
constexpr int ATTACK_WEIGHT_MAX_STEP = 12;
constexpr int ATTACK_WEIGHT_CEILING = 500;
constexpr int MAX_ATTACK_UNITS = ATTACK_WEIGHT_SIZE - 1;
constexpr int MAX_ATTACKER_UNITS = 25;

// The nearest man of the set to Us's back rank.
template <Color Us>
Square nearestToBackRank(Bitboard set) {
  return Us == WHITE ? lowestSquare(set) : highestSquare(set);
}

// Adds one diagonal term and an own-pawn and enemy-pawn term for two or three files. White king g1
// behind f2, g2, h2 with no enemy pawns: diagonal 0, files 10 + 10 + 5, total 25. Add enemy pawns
// on f7, g7, h7 and the total is 0, returned as 10.
template <Color Us>
int shelterOf(const Position& position, Square king) {
  constexpr Color Them = otherColor(Us);
  const Bitboard ownPawns = position.piecesOfType[PAWN | Us];
  const Bitboard enemyPawns = position.piecesOfType[PAWN | Them];
  // Includes the king's own rank, so a pawn beside the king still shelters it while pawns behind
  // are ignored.
  const Bitboard atOrAhead = rankMask[rankOf(king)] | board::ranksAhead[Us][king];
  const int file = fileOf(king);
  const bool queenSide = file <= 3;
  const int edgeDistance = std::min(file, 7 - file);
  const bool kingOnBackRank = relativeRank<Us>(king) == 0;

  // Only the diagonal leading away from the nearer edge counts.
  const Bitboard diagonal = pieceAttacks[BISHOP][king] & atOrAhead &
                            (queenSide ? board::filesRightOf[king] : board::filesLeftOf[king]) & ownPawns;
  int total = DIAGONAL_PAWN_SHELTER[edgeDistance][diagonal ? relativeRank<Us>(nearestToBackRank<Us>(diagonal)) : 0];

  auto addFile = [&](int shelterFile, ShelterFile kind) {
    const Bitboard squares = fileMask[shelterFile] & atOrAhead;
    const Bitboard own = ownPawns & squares, enemy = enemyPawns & squares;
    const int ownRank = own ? relativeRank<Us>(nearestToBackRank<Us>(own)) : 0;
    total += OWN_PAWN_SHELTER[kind][ownRank];
    if (!enemy) {
      total += ENEMY_PAWN_STORM[kind][0];
      return;
    }
    const int enemyRank = relativeRank<Us>(nearestToBackRank<Us>(enemy));
    int value = ENEMY_PAWN_STORM[kind][enemyRank];
    // An enemy pawn stopped by the own pawn right below it counts half: g3 against g4 gives 20 / 2
    // = 10 on the king file. With the king on its back rank, g2 against g3 keeps the full 50.
    if (enemyRank == ownRank + 1 && !(enemyRank <= 2 && kingOnBackRank)) value /= 2;
    total += value;
  };
  addFile(file, KING_FILE);
  if (file > 0) addFile(file - 1, queenSide ? EDGE_FILE : CENTRE_FILE);
  if (file < 7) addFile(file + 1, queenSide ? CENTRE_FILE : EDGE_FILE);
  return total == 0 ? EMPTY_SHELTER_VALUE : total;
}

}  // namespace

void initKingAttackInfo() {
  for (Square king = 0; king < 64; ++king)
    for (Color color = 0; color < 2; ++color) {
      // Pawn attacks are reversed by swapping colour: a white pawn hits f7 from e6 or g6, the
      // squares a black pawn on f7 attacks.
      Bitboard sources = 0;
      for (Bitboard around = getKingAttacks(king); around;)
        sources |= pieceAttacks[PAWN | otherColor(color)][board::popLowestSquare(&around)];
      kingAttackInfo[king][color] = sources;
    }
}

void initAttackWeights() {
  for (int i = 0; i < ATTACK_WEIGHT_SIZE; ++i) attackWeight[i] = ATTACK_WEIGHT_SLOPE * i * i / 100;
  // Runs upwards because each step is measured from the entry already clamped. The square law
  // holds up to w[52] = 324; w[53] drops from 337 to 336, then each entry adds 12 until w[67],
  // 504, is cut to 500.
  for (int i = 0; i + 1 < ATTACK_WEIGHT_SIZE; ++i) {
    if (attackWeight[i + 1] - attackWeight[i] > ATTACK_WEIGHT_MAX_STEP)
      attackWeight[i + 1] = attackWeight[i] + ATTACK_WEIGHT_MAX_STEP;
    if (attackWeight[i + 1] >= ATTACK_WEIGHT_CEILING) attackWeight[i + 1] = ATTACK_WEIGHT_CEILING;
  }
}

int evaluateKingShelter(const Position& position, Square king, Color color) {
  return color == WHITE ? shelterOf<WHITE>(position, king) : shelterOf<BLACK>(position, king);
}

// Lower is better, so castling can only improve the value: 60 now and 20 on g1 store 40. Without
// rights the mean is the current value itself. Rights alone decide, not whether the path is clear,
// and the queenside is judged on b1.
template <Color Us>
int storeShelterValue(const Position& position, ShelterHashEntry& entry, uint64_t key) {
  const int current = shelterOf<Us>(position, position.kingSquare[Us]);
  int castled = current;
  const int rights = position.castlingRights;
  if (rights & (Us == WHITE ? CASTLE_WHITE_KINGSIDE : CASTLE_BLACK_KINGSIDE))
    castled = std::min(castled, shelterOf<Us>(position, relativeSquare<Us>(G1)));
  if (rights & (Us == WHITE ? CASTLE_WHITE_QUEENSIDE : CASTLE_BLACK_QUEENSIDE))
    castled = std::min(castled, shelterOf<Us>(position, relativeSquare<Us>(B1)));
  entry.key = key;
  entry.value = (current + castled) / 2;
  return entry.value;
}

int getKingShelterValue(const Position& position, Color color, ShelterHashEntry* cache) {
  const uint64_t key = shelterHashKey(position, color);
  return color == WHITE ? cachedShelterValue<WHITE>(position, cache, key)
                        : cachedShelterValue<BLACK>(position, cache, key);
}

// Sums units from several sources, then reads the curve: 30 units give 108. The shelter enters
// here as a sixteenth, besides being added in full by evaluateKingSafety.
template <Color Us>
VARNHOLT_POPCOUNT_CLONES int weighKingAttack(const Position& position, const EvalInfo& info, int shelter,
                                             int attackers) {
  constexpr Color Them = otherColor(Us);
  const Square king = position.kingSquare[Us];
  const Bitboard around = getKingAttacks(king);
  const Bitboard defended = info.allAttacks[Us] | info.queenAttacks[Us];
  const Bitboard enemyAttacks = info.allAttacks[Them] | getKingAttacks(position.kingSquare[Them]);
  const Bitboard enemyQueen = info.queenAttacks[Them];
  // The enemy king is added to the attackers, but Us's king is not added to the defenders.
  const Bitboard weak = around & (enemyAttacks | enemyQueen) & ~defended;
  // Squares from which a check could be given without recapture by the men in defended. Slider
  // lines run outwards from the king and stop at the first man.
  const Bitboard safe = ~defended & ~position.piecesOfColor[Them];
  const Bitboard rookLines = safe & board::getRookAttacks(king, position.allPieces);
  const Bitboard bishopLines = safe & board::getBishopAttacks(king, position.allPieces);
  const Bitboard knightSquares = safe & getKnightAttacks(king);

  // The phase factor is (12 + 12) / 24 = 1 against a full set of pieces and 16 / 24 against a lone
  // queen. Multiplying before dividing keeps the fraction.
  int units = shelter / 16 +
              std::min(MAX_ATTACKER_UNITS, attackers * packedOpeningValue(info.kingAttack[Them]) / 2) +
              (getPhaseWeight(position, Them) + 12) * kingSquareDanger[relativeSquare<Us>(king)] / 24 +
              3 * (countBits(weak) + info.kingAttackHits[Them]);
  units += countBits(weak & enemyQueen & enemyAttacks) * (position.activeColor == Them ? 6 : 3);
  units += countBits(rookLines & enemyQueen) + countBits(rookLines & info.rookAttacks[Them]);
  units += countBits(bishopLines & enemyQueen) + countBits(bishopLines & info.bishopAttacks[Them]);
  units += countBits(knightSquares & info.knightAttacks[Them]);
  // The units can exceed the table, so they are capped at its last index, 99.
  return attackWeight[std::min(units, MAX_ATTACK_UNITS)];
}

void clearShelterCache(ShelterHashEntry* table) {
  clearCacheKeys(table, SHELTER_CACHE_SIZE);
}

// The header only declares these templates, so both colours must be instantiated here for callers
// elsewhere to link.
template int storeShelterValue<WHITE>(const Position&, ShelterHashEntry&, uint64_t);
template int storeShelterValue<BLACK>(const Position&, ShelterHashEntry&, uint64_t);
template int weighKingAttack<WHITE>(const Position&, const EvalInfo&, int, int);
template int weighKingAttack<BLACK>(const Position&, const EvalInfo&, int, int);

}  // namespace varnholt::evaluation
