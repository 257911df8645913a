// The static evaluation: the score of a Position in centipawns from the side to move's
// view, and initEvaluationModule, which builds every evaluation table once at start-up.
// The caches passed in belong to the calling thread; everything else is read-only.
// clearEvalCache empties a thread's cache of whole evaluations at a new game.
//
// Where each term lives:
//   evaluation.cpp     the driver, its blend and scale and its cache of whole evaluations;
//                      the material terms (bishop pair, knights and rooks by pawns, rook
//                      and major pairs, minor majority), tempo, and the back-rank king
//                      penalty
//   psqt.cpp           material plus square of every man, summed by the Position
//   pawns.cpp          pawn structure (cached per thread) and passed pawns
//   pieces.cpp         the piece pass: mobility, outposts, threats, x-rays, files,
//                      ranks, trapped pieces, bishop traps, the attack maps and the
//                      attack on the enemy king (weights in piecevalues.h); pieces.h
//                      also holds blocked pawns, men in the enemy half and multiple
//                      threats, from the piece pass's counters
//   kingsafety.cpp     the king shelter (cached per thread) and the danger to the
//                      king; kingsafety.h also holds the back-rank test and the space
//                      term
//   endgame.cpp        the scale rules and the lone king driven to the edge
//   material.cpp       the material table, with its rules in materialrules.cpp
//   bitbase.cpp        the king-and-pawn bitbase, solved by bitbasesolver.cpp
//   evaltables.cpp     the square tables and masks the terms read
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "evaluation/records.h"
#include "protocol/parameters.h"

namespace varnholt::evaluation {

// Tempo by side to move: White (20, 10), Black -(20, 10).
extern const PackedScore tempoBonus[2];

// Builds the evaluation tables, in their fixed order. Returns 0.
int initEvaluationModule();

// The score of the position for the side to move. Fills info and may write one pawn
// entry and up to two shelter entries; both caches must be present.
int evaluatePosition(const Position& position, EvalInfo& info, PawnHashEntry* pawnCache,
                     ShelterHashEntry* shelterCache);
// evaluatePosition's value and the side to move's threat margin, stored in the cache
// entry under the key.
void evaluateIntoEntry(const Position& position, EvalHashEntry& entry, uint64_t key, PawnHashEntry* pawnCache,
                       ShelterHashEntry* shelterCache);
// Empties all EVAL_CACHE_SIZE entries.
void clearEvalCache(EvalHashEntry* table);

// The key of a whole evaluation. The bishop-pair values are options that may change
// between two evaluations, so it covers them too.
inline uint64_t evalCacheKey(const Position& position) {
  const EvaluationParameters& parameters = protocol::evaluationParameters;
  const uint64_t pair = static_cast<uint64_t>(protocol::readParameter(parameters.bishopPairOpening)) << 16 ^
                        static_cast<uint64_t>(protocol::readParameter(parameters.bishopPairEndgame));
  return position.hashValue ^ pair * 0x9E3779B97F4A7C15ull;
}
// The slot comes from the position's hash alone, so that the prefetch needs no key; the
// key stored in it tells the bishop-pair settings apart.
inline uint64_t evalCacheSlot(const Position& position) { return position.hashValue & (EVAL_CACHE_SIZE - 1); }
// Asks for the position's slot well before its look-up, which would otherwise wait for memory.
inline void prefetchEvalEntry(const Position& position, const EvalHashEntry* evalCache) {
  __builtin_prefetch(&evalCache[evalCacheSlot(position)]);
}
// evaluatePosition's value through the thread's cache of whole evaluations, with the
// side to move's threat margin in threatMargin: all the searches read of an evaluation.
// The look-up is inline, so that a hit calls nothing.
inline int evaluateThroughCache(const Position& position, EvalHashEntry* evalCache, PawnHashEntry* pawnCache,
                                ShelterHashEntry* shelterCache, int32_t& threatMargin) {
  const uint64_t key = evalCacheKey(position);
  EvalHashEntry& entry = evalCache[evalCacheSlot(position)];
  if (key == 0 || entry.key != key) evaluateIntoEntry(position, entry, key, pawnCache, shelterCache);
  threatMargin = entry.threatMargin;
  return entry.value;
}

// The first steps of evaluatePosition, for callers that run one term alone: the pawn
// stage (info.pawnEntry and info.score from the cache or computed and stored), and the
// set-up of the mobility areas, unprotected men, king zones and king-safety flags (the
// piece pass writes the attack maps and counters).
void runPawnStage(const Position& position, EvalInfo& info, PawnHashEntry* pawnCache);
void setUpPositionalTerms(const Position& position, EvalInfo& info);

// Knights and bishops 1, rooks 2, queens 4, summed over the colour's pieces.
int getPhaseWeight(const Position& position, Color color);
// The 4-bit counter of the piece code (rooks, knights, bishops, queens) in the signature.
int getPieceTypeCount(const Position& position, PieceCode piece);
// 1 when each side has its king and at most one pawn, nothing else, and there is no
// en-passant square: the material the king-and-pawn bitbase judges.
int isKingPawnMaterial(const Position& position);
// The MaterialInfo index: White's material class + 512 * Black's.
unsigned getMaterialIndex(const Position& position);

}  // namespace varnholt::evaluation
