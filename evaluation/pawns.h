// Pawn structure and passed pawns: the pawn sets of EvalInfo, the pawn-structure
// score cached per thread by pawn key, and the passed-pawn terms computed at every
// call. The driver runs the pawn stage first and the passed pawns among its
// positional terms; clearPawnCache empties a thread's cache at a new game.
#pragma once

#include "board/position.h"
#include "evaluation/records.h"

namespace varnholt::evaluation {

// Every pawn set of info, from the pawn bitboards alone.
void analysePawnStructure(const Position& position, EvalInfo& info);
// Adds the pawn-structure terms to info.pawnEntry->score.
void evaluatePawnStructure(const Position& position, EvalInfo& info);
// Adds the passed-pawn terms of both colours to info.score and raises threatMargin.
void evaluatePassedPawns(const Position& position, EvalInfo& info);

// 1 when the colour's passed pawn on the square, facing a bare king, is escorted home by
// its own king (the enemy king's rank counted from the colour's side).
int isUnstoppablePasser(const Position& position, Square square, Color color);
// The endgame bonus of an unstoppable passer by its relative rank: 81, 241, 481 and
// 800 for ranks 3 to 6, 0 otherwise.
int getUnstoppablePasserBonus(int relativeRank);

// Empties all PAWN_CACHE_SIZE entries.
void clearPawnCache(PawnHashEntry* table);

}  // namespace varnholt::evaluation
