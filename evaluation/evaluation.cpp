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
using board::lightSquares;
using board::pieceAttacks;

const PackedScore tempoBonus[2] = {makeScore(20, 10), makeScore(-20, -10)};

namespace {

constexpr PackedScore KNIGHT_PAWN_WEIGHT = makeScore(2, 14);
constexpr PackedScore ROOK_PAWN_WEIGHT = makeScore(11, 3);
constexpr PackedScore ROOK_PAIR_PENALTY = makeScore(7, 21);
constexpr PackedScore MAJOR_PAIR_PENALTY = makeScore(2, 7);
constexpr PackedScore MINOR_MAJORITY_BONUS = makeScore(22, 14);
constexpr PackedScore BACK_RANK_KING_PENALTY = makeScore(10, 15);

void copyPawnEntry(const PawnHashEntry& entry, EvalInfo& info) {
  for (Color color = 0; color < 2; ++color) {
    info.pawnAttacks[color] = entry.pawnAttacks[color];
    info.passedPawns[color] = entry.passedPawns[color];
    info.holes[color] = entry.holes[color];
    info.pawnAttacksAfterPush[color] = entry.pawnAttacksAfterPush[color];
    info.passerPresent[color] = entry.passerPresent[color];
    info.pawnWeightOnLight[color] = entry.pawnWeightOnLight[color];
    info.pawnWeightOnDark[color] = entry.pawnWeightOnDark[color];
  }
  info.score = entry.score;
}

void storePawnEntry(uint64_t key, const EvalInfo& info, PawnHashEntry& entry) {
  entry.key = key;
  for (Color color = 0; color < 2; ++color) {
    entry.pawnAttacks[color] = info.pawnAttacks[color];
    entry.passedPawns[color] = info.passedPawns[color];
    entry.holes[color] = info.holes[color];
    entry.pawnAttacksAfterPush[color] = info.pawnAttacksAfterPush[color];
    entry.passerPresent[color] = info.passerPresent[color];
    entry.pawnWeightOnLight[color] = info.pawnWeightOnLight[color];
    entry.pawnWeightOnDark[color] = info.pawnWeightOnDark[color];
  }
  entry.score = info.score;
}

// The pawn sets and the pawn-structure score, from the cache when it holds them. A
// position without pawns has key 0, which never hits.
void runPawnStage(const Position& position, EvalInfo& info, PawnHashEntry* pawnCache) {
  const uint64_t key = position.pawnHashValue;
  PawnHashEntry& entry = pawnCache[key & (PAWN_CACHE_SIZE - 1)];
  if (key != 0 && entry.key == key) {
    copyPawnEntry(entry, info);
    return;
  }
  info.score = PackedScore();
  analysePawnStructure(position, info);
  evaluatePawnStructure(position, info);
  storePawnEntry(key, info, entry);
}

// Each side has its king and at most one pawn, nothing else, and no en-passant square.
bool isKingPawnEnding(const Position& position) {
  for (Color color = 0; color < 2; ++color)
    if (position.numberOfPieces[color] > 2 || position.numberOfPieces[color] - position.numberOfPawns[color] != 1)
      return false;
  return position.enPassantSquare == NO_SQUARE;
}

void setUpPositionalTerms(const Position& position, EvalInfo& info) {
  for (Color color = 0; color < 2; ++color) {
    const Color enemy = otherColor(color);
    const Bitboard own = position.piecesOfColor[color];
    info.mobilityArea[color] = ~info.pawnAttacks[enemy] & ~own;
    info.unprotectedMen[color] = own & ~info.pawnAttacks[color];
    const Bitboard around = pieceAttacks[KING][position.kingSquare[color]];
    info.kingZone[color] = around | (color == WHITE ? around << 8 : around >> 8);
    info.allAttacks[color] = info.pawnAttacks[color];
    info.knightAttacks[color] = info.bishopAttacks[color] = info.rookAttacks[color] = info.queenAttacks[color] = 0;
    info.kingAttack[color] = PackedScore();
    info.kingAttackHits[color] = info.threatCount[color] = info.advancedPieceCount[color] = 0;
    info.kingSafetyActive[color] = static_cast<uint8_t>(opponentHasQueenAndPieces(position, color));
  }
}

void evaluatePositionalTerms(const Position& position, EvalInfo& info) {
  setUpPositionalTerms(position, info);
  evaluatePieces(position, info);
  const int whiteDanger = evaluateKingSafety(position, info, WHITE);
  info.score -= whiteDanger;
  info.threatMargin[WHITE] = std::max(info.threatMargin[WHITE], whiteDanger);
  const int blackDanger = evaluateKingSafety(position, info, BLACK);
  info.score += blackDanger;
  info.threatMargin[BLACK] = std::max(info.threatMargin[BLACK], blackDanger);
  for (Color color = 0; color < 2; ++color) info.allAttacks[color] |= info.queenAttacks[color];
  evaluateBlockedPawns(position, info);
  if (info.passedPawns[WHITE] | info.passedPawns[BLACK]) evaluatePassedPawns(position, info);
  if (isWeakerPawnlessSide(position, WHITE)) {
    const int value = evaluateWeakKingPlacement(position, WHITE);
    info.score -= makeScore(value, value);
  } else if (isWeakerPawnlessSide(position, BLACK)) {
    const int value = evaluateWeakKingPlacement(position, BLACK);
    info.score += makeScore(value, value);
  }
  evaluateMenInEnemyHalf(position, info);
  if (isWhiteKingTrappedOnBackRank(position, info)) info.score -= BACK_RANK_KING_PENALTY;
  if (isBlackKingTrappedOnBackRank(position, info)) info.score += BACK_RANK_KING_PENALTY;
  const int minorsSquared = getMinorPieceCountSquared(position);
  if (minorsSquared > 0)
    info.score += minorsSquared * (evaluateSpace(position, info, WHITE) - evaluateSpace(position, info, BLACK)) / 4;
  addWhiteMultipleAttackersBonus(info);
  addBlackMultipleAttackersBonus(info);
}

PackedScore evaluateMaterialTerms(const Position& position) {
  const int whiteKnights = getPieceTypeCount(position, WHITE_KNIGHT);
  const int blackKnights = getPieceTypeCount(position, BLACK_KNIGHT);
  const int whiteRooks = getPieceTypeCount(position, WHITE_ROOK);
  const int blackRooks = getPieceTypeCount(position, BLACK_ROOK);
  const int whiteMinors = whiteKnights + getPieceTypeCount(position, WHITE_BISHOP);
  const int blackMinors = blackKnights + getPieceTypeCount(position, BLACK_BISHOP);
  const int whiteMajors = whiteRooks + getPieceTypeCount(position, WHITE_QUEEN);
  const int blackMajors = blackRooks + getPieceTypeCount(position, BLACK_QUEEN);
  const int whitePawns = position.numberOfPawns[WHITE], blackPawns = position.numberOfPawns[BLACK];

  PackedScore terms;
  const EvaluationParameters& parameters = protocol::evaluationParameters;
  const PackedScore bishopPair = makeScore(protocol::readParameter(parameters.bishopPairOpening),
                                           protocol::readParameter(parameters.bishopPairEndgame));
  auto hasBishopPair = [&](Color color) {
    const Bitboard bishops = position.piecesOfType[BISHOP | color];
    return (bishops & lightSquares) && (bishops & darkSquares);
  };
  if (hasBishopPair(WHITE)) terms += bishopPair;
  if (hasBishopPair(BLACK)) terms -= bishopPair;
  terms += KNIGHT_PAWN_WEIGHT * (whiteKnights * (whitePawns - 5) - blackKnights * (blackPawns - 5));
  terms += ROOK_PAWN_WEIGHT * (blackRooks * (blackPawns - 5) - whiteRooks * (whitePawns - 5));
  if (whiteRooks >= 2)
    terms -= ROOK_PAIR_PENALTY;
  else if (whiteMajors >= 2)
    terms -= MAJOR_PAIR_PENALTY;
  if (blackRooks >= 2)
    terms += ROOK_PAIR_PENALTY;
  else if (blackMajors >= 2)
    terms += MAJOR_PAIR_PENALTY;
  if (whiteMinors > blackMinors) terms += MINOR_MAJORITY_BONUS;
  if (whiteMinors < blackMinors) terms -= MINOR_MAJORITY_BONUS;
  terms += position.pieceSquareBalance;
  terms += tempoBonus[position.activeColor];
  return terms;
}

// The share of the endgame half, 0..16, that the side ahead keeps in thin material.
int getScaleFactor(const Position& position, Color ahead) {
  if (position.numberOfPieces[ahead] - position.numberOfPawns[ahead] > 4) return 16;
  if (getPieceTypeCount(position, WHITE_QUEEN) > 1 || getPieceTypeCount(position, BLACK_QUEEN) > 1) return 16;
  const MaterialInfo& record = materialInfo[getMaterialIndex(position)];
  int scale = record.winningChance[ahead];
  if (record.scaleRule[ahead] != 0)
    scale = std::min(scale, getEndgameScaleFactor(position, record.scaleRule[ahead], ahead));
  return scale;
}

}  // namespace

int getPhaseWeight(const Position& position, Color color) {
  return position.numberOfPieces[color] - position.numberOfPawns[color] - 1 +
         getPieceTypeCount(position, ROOK | color) + 3 * getPieceTypeCount(position, QUEEN | color);
}

int getPieceTypeCount(const Position& position, PieceCode piece) {
  return static_cast<int>((position.materialSignature >> board::materialSignatureShift[piece]) & 15);
}

unsigned getMaterialIndex(const Position& position) {
  unsigned index = 0;
  for (Color color = 0; color < 2; ++color) {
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

int evaluatePosition(const Position& position, EvalInfo& info, PawnHashEntry* pawnCache,
                     ShelterHashEntry* shelterCache) {
  info.shelterCache = shelterCache;
  info.threatMargin[WHITE] = info.threatMargin[BLACK] = 0;
  runPawnStage(position, info, pawnCache);

  // A king-and-pawn ending the bitbase calls won for either side is never scaled: a
  // scaled 0 would read as a draw to the search.
  bool kingPawnDecided = false;
  if (isKingPawnEnding(position)) {
    if (probeKingPawnBitbase(position) == KING_PAWN_DRAW) return 0;
    kingPawnDecided = position.numberOfPawns[WHITE] + position.numberOfPawns[BLACK] > 0;
  }

  evaluatePositionalTerms(position, info);
  info.score += evaluateMaterialTerms(position);

  const int endgame = packedEndgameValue(info.score), opening = packedOpeningValue(info.score);
  const Color ahead = (endgame < 0 || (endgame == 0 && opening < 0)) ? BLACK : WHITE;
  const int scale = kingPawnDecided ? 16 : getScaleFactor(position, ahead);
  const int phase = position.gamePhase;
  const int value = (endgame * phase * scale + opening * (256 - phase) * ((3 * scale + 16) / 4)) / 4096;
  return position.activeColor == BLACK ? -value : value;
}

int initEvaluationModule() {
  buildEvaluationMasks();
  buildEvaluationSquareTables();
  initPieceSquareTables();
  initKingAttackInfo();
  initAttackWeights();
  buildZoneMasks();
  buildPieceInteractionTables();
  buildEndgameMasks();
  initMaterialInfo();
  initKingPawnBitbase();
  buildSquareWeightTables();
  initMobilityTables();
  return 0;
}

}  // namespace varnholt::evaluation
