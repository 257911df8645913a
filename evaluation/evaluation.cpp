#include "evaluation/evaluation.h"

#include <algorithm>

#include "board/bitboard.h"
#include "evaluation/bitbase.h"
#include "evaluation/endgame.h"
#include "evaluation/evaltables.h"
#include "evaluation/kingsafety.h"
#include "evaluation/material.h"
#include "evaluation/pawns.h"
#include "evaluation/pieces.h"
#include "evaluation/psqt.h"
#include "protocol/parameters.h"

namespace varnholt::evaluation {

using board::darkSquares;
using board::getKingAttacks;
using board::lightSquares;

const PackedScore tempoBonus[2] = {makeScore(20, 10), makeScore(-20, -10)};

namespace {

constexpr PackedScore KNIGHT_PAWN_WEIGHT = makeScore(2, 14);
constexpr PackedScore ROOK_PAWN_WEIGHT = makeScore(11, 3);
constexpr PackedScore ROOK_PAIR_PENALTY = makeScore(7, 21);
constexpr PackedScore MAJOR_PAIR_PENALTY = makeScore(2, 7);
constexpr PackedScore MINOR_MAJORITY_BONUS = makeScore(22, 14);
constexpr PackedScore BACK_RANK_KING_PENALTY = makeScore(10, 15);

// The attack maps and counters are the piece pass's: it writes each of them whole.
template <Color Us>
void setUpColorTerms(const Position& position, EvalInfo& info) {
  constexpr Color Them = otherColor(Us);
  const Bitboard own = position.piecesOfColor[Us];
  const Bitboard* pawnAttacks = info.pawnEntry->pawnAttacks;
  info.mobilityArea[Us] = ~pawnAttacks[Them] & ~own;
  info.unprotectedMen[Us] = own & ~pawnAttacks[Us];
  const Bitboard around = getKingAttacks(position.kingSquare[Us]);
  info.kingZone[Us] = around | (Us == WHITE ? around << 8 : around >> 8);
  info.kingSafetyActive[Us] = static_cast<uint8_t>(opponentHasQueenAndPieces(position, Us));
}

// Subtracted from Us's opening half; the largest term counted against Us so far.
template <Color Us>
void addKingDanger(const Position& position, EvalInfo& info, const uint64_t* shelterKeys) {
  const int danger = evaluateKingSafety<Us>(position, info, shelterKeys[Us]);
  info.score -= whiteView<Us>(danger);
  info.threatMargin[Us] = std::max(info.threatMargin[Us], danger);
}

// The lone-king placement term when Us is the weaker, pawnless side; false otherwise.
template <Color Us>
bool addWeakKingPlacement(const Position& position, EvalInfo& info) {
  if (!isWeakerPawnlessSide(position, Us)) return false;
  const int value = evaluateWeakKingPlacement(position, Us);
  info.score -= whiteView<Us>(makeScore(value, value));
  return true;
}

template <Color Us>
void addBackRankPenalty(const Position& position, EvalInfo& info) {
  if (isKingTrappedOnBackRank<Us>(position, info)) info.score -= whiteView<Us>(BACK_RANK_KING_PENALTY);
}

void evaluatePositionalTerms(const Position& position, EvalInfo& info, const uint64_t* shelterKeys) {
  setUpPositionalTerms(position, info);
  evaluatePieces(position, info);
  addKingDanger<WHITE>(position, info, shelterKeys);
  addKingDanger<BLACK>(position, info, shelterKeys);
  for (Color color = 0; color < 2; ++color) info.allAttacks[color] |= info.queenAttacks[color];
  evaluateBlockedPawns(position, info);
  if (info.pawnEntry->passedPawns[WHITE] | info.pawnEntry->passedPawns[BLACK]) evaluatePassedPawns(position, info);
  if (!addWeakKingPlacement<WHITE>(position, info)) addWeakKingPlacement<BLACK>(position, info);
  evaluateMenInEnemyHalf(position, info);
  addBackRankPenalty<WHITE>(position, info);
  addBackRankPenalty<BLACK>(position, info);
  const int minorsSquared = getMinorPieceCountSquared(position);
  if (minorsSquared > 0)
    info.score += minorsSquared * (evaluateSpace<WHITE>(position, info) - evaluateSpace<BLACK>(position, info)) / 4;
  addMultipleAttackersBonus<WHITE>(info);
  addMultipleAttackersBonus<BLACK>(info);
}

// The material terms of Us's own men, in Us's view.
template <Color Us>
PackedScore materialTermsOf(const Position& position) {
  const int knights = getPieceTypeCount(position, KNIGHT | Us);
  const int rooks = getPieceTypeCount(position, ROOK | Us);
  const int majors = rooks + getPieceTypeCount(position, QUEEN | Us);
  const int pawns = position.numberOfPawns[Us];
  PackedScore terms;
  const Bitboard bishops = position.piecesOfType[BISHOP | Us];
  if ((bishops & lightSquares) && (bishops & darkSquares)) {
    const EvaluationParameters& parameters = protocol::evaluationParameters;
    terms += makeScore(protocol::readParameter(parameters.bishopPairOpening),
                       protocol::readParameter(parameters.bishopPairEndgame));
  }
  // Five pawns are neutral. With eight, each knight gains 3 * (2, 14) = (6, 42) and each rook
  // loses 3 * (11, 3) = (33, 9); below five the signs turn round.
  terms += KNIGHT_PAWN_WEIGHT * (knights * (pawns - 5));
  terms -= ROOK_PAWN_WEIGHT * (rooks * (pawns - 5));
  // The penalties exclude each other: two rooks and a queen pay for the rook pair alone, while
  // rook and queen, or two queens, pay the smaller one.
  if (rooks >= 2)
    terms -= ROOK_PAIR_PENALTY;
  else if (majors >= 2)
    terms -= MAJOR_PAIR_PENALTY;
  return terms;
}

int minorPieceCount(const Position& position, Color color) {
  return getPieceTypeCount(position, KNIGHT | color) + getPieceTypeCount(position, BISHOP | color);
}

PackedScore evaluateMaterialTerms(const Position& position) {
  PackedScore terms = materialTermsOf<WHITE>(position) - materialTermsOf<BLACK>(position);
  const int whiteMinors = minorPieceCount(position, WHITE), blackMinors = minorPieceCount(position, BLACK);
  if (whiteMinors > blackMinors) terms += MINOR_MAJORITY_BONUS;
  if (whiteMinors < blackMinors) terms -= MINOR_MAJORITY_BONUS;
  terms += position.pieceSquareBalance;
  terms += tempoBonus[position.activeColor];
  return terms;
}

// The share of the endgame half, 0..16, that the side ahead keeps in thin material.
int getScaleFactor(const Position& position, Color ahead) {
  // numberOfPieces counts the king and the pawns too, so a side with at least four pieces beside
  // its king is not scaled.
  if (position.numberOfPieces[ahead] - position.numberOfPawns[ahead] > 4) return 16;
  // The material class holds only a queen flag, so a second queen would not show in the record.
  if (getPieceTypeCount(position, WHITE_QUEEN) > 1 || getPieceTypeCount(position, BLACK_QUEEN) > 1) return 16;
  const MaterialInfo& record = materialInfo[getMaterialIndex(position)];
  int scale = record.winningChance[ahead];
  // A special rule can lower the tabled chance but never raise it.
  if (record.scaleRule[ahead] != 0)
    scale = std::min(scale, getEndgameScaleFactor(position, record.scaleRule[ahead], ahead));
  return scale;
}

}  // namespace

// The pawn sets and the pawn-structure score, from the cache when it holds them. A
// position without pawns has key 0, which never hits.
void runPawnStage(const Position& position, EvalInfo& info, PawnHashEntry* pawnCache) {
  const uint64_t key = position.pawnHashValue;
  PawnHashEntry& entry = pawnCache[key & (PAWN_CACHE_SIZE - 1)];
  // The evaluation reads the slot in place: nothing else writes the thread's pawn cache
  // before it ends.
  info.pawnEntry = &entry.data;
  if (key == 0 || entry.key != key) {
    entry.data.score = PackedScore();
    analysePawnStructure(position, info);
    evaluatePawnStructure(position, info);
    entry.key = key;
  }
  info.score = info.pawnEntry->score;
}

void setUpPositionalTerms(const Position& position, EvalInfo& info) {
  setUpColorTerms<WHITE>(position, info);
  setUpColorTerms<BLACK>(position, info);
}

// The 1 takes off the king. Two knights, two bishops, two rooks and a queen give 7 + 2 + 3 = 12.
int getPhaseWeight(const Position& position, Color color) {
  return position.numberOfPieces[color] - position.numberOfPawns[color] - 1 +
         getPieceTypeCount(position, ROOK | color) + 3 * getPieceTypeCount(position, QUEEN | color);
}

int getPieceTypeCount(const Position& position, PieceCode piece) {
  return static_cast<int>((position.materialSignature >> board::materialSignatureShift[piece]) & 15);
}

int isKingPawnMaterial(const Position& position) {
  for (Color color = 0; color < 2; ++color) {
    const int men = position.numberOfPieces[color];
    if (men > 2 || men - position.numberOfPawns[color] != 1) return 0;
  }
  return position.enPassantSquare == NO_SQUARE ? 1 : 0;
}

unsigned getMaterialIndex(const Position& position) {
  unsigned index = 0;
  for (Color color = 0; color < 2; ++color) {
    // Each colour owns 16 bits of the signature. The mask drops the bishop counter, since the
    // class needs the bishops' square colours, read from the bitboards below. White rook and pawn
    // against a bare king gives 2 + 128 = 130; with colours swapped the index is 512 * 130 =
    // 66560.
    const unsigned counters = (position.materialSignature >> (16 * color)) & 0xFFF;
    // More pawns than a game can have only come from text; read them as eight.
    const unsigned pawns = static_cast<unsigned>(std::min(position.numberOfPawns[color], 8));
    unsigned materialClass = static_cast<unsigned>(materialClassTable[pawns * 4096 + counters]);
    const Bitboard bishops = position.piecesOfType[BISHOP | color];
    if (bishops & lightSquares) materialClass += CLASS_LIGHT_BISHOP;
    if (bishops & darkSquares) materialClass += CLASS_DARK_BISHOP;
    index += color == WHITE ? materialClass : MATERIAL_CLASS_COUNT * materialClass;
  }
  return index;
}

// Both entries are popcount bodies: the driver's small terms, inline from their headers,
// count bits in them, and the cache filler calls the driver of its own kind.
VARNHOLT_POPCOUNT_CLONES int evaluatePosition(const Position& position, EvalInfo& info, PawnHashEntry* pawnCache,
                                              ShelterHashEntry* shelterCache) {
  info.shelterCache = shelterCache;
  info.threatMargin[WHITE] = info.threatMargin[BLACK] = 0;
  // The cache slots lie far apart in memory: ask for them before they are read, and
  // sum the material terms, which need neither, meanwhile.
  __builtin_prefetch(&pawnCache[position.pawnHashValue & (PAWN_CACHE_SIZE - 1)]);
  uint64_t shelterKeys[2];
  for (Color color = 0; color < 2; ++color) {
    shelterKeys[color] = shelterHashKey(position, color);
    __builtin_prefetch(&shelterCache[shelterKeys[color] & (SHELTER_CACHE_SIZE - 1)]);
  }
  const PackedScore materialTerms = evaluateMaterialTerms(position);
  runPawnStage(position, info, pawnCache);

  // A king-and-pawn ending the bitbase calls won for either side is never scaled: a
  // scaled 0 would read as a draw to the search.
  bool kingPawnDecided = false;
  if (isKingPawnMaterial(position)) {
    if (probeKingPawnBitbase(position) == KING_PAWN_DRAW) return 0;
    kingPawnDecided = position.numberOfPawns[WHITE] + position.numberOfPawns[BLACK] > 0;
  }

  evaluatePositionalTerms(position, info, shelterKeys);
  info.score += materialTerms;

  const int endgame = packedEndgameValue(info.score), opening = packedOpeningValue(info.score);
  const Color ahead = (endgame < 0 || (endgame == 0 && opening < 0)) ? BLACK : WHITE;
  const int scale = kingPawnDecided ? 16 : getScaleFactor(position, ahead);
  const int phase = position.gamePhase;
  const int value = (endgame * phase * scale + opening * (256 - phase) * ((3 * scale + 16) / 4)) / 4096;
  return position.activeColor == BLACK ? -value : value;
}

VARNHOLT_POPCOUNT_CLONES void evaluateIntoEntry(const Position& position, EvalHashEntry& entry, uint64_t key,
                                                PawnHashEntry* pawnCache, ShelterHashEntry* shelterCache) {
  EvalInfo info;
  entry.value = evaluatePosition(position, info, pawnCache, shelterCache);
  entry.threatMargin = info.threatMargin[position.activeColor];
  entry.key = key;
}

void clearEvalCache(EvalHashEntry* table) {
  clearCacheKeys(table, EVAL_CACHE_SIZE);
}

int initEvaluationModule() {
  buildEvaluationMasks();
  buildEvaluationSquareTables();
  initPieceSquareTables();
  initKingAttackInfo();
  initAttackWeights();
  buildZoneMasks();
  buildEndgameMasks();
  initMaterialInfo();
  initKingPawnBitbase();
  buildSquareWeightTables();
  initMobilityTables();
  return 0;
}

}  // namespace varnholt::evaluation
