// The move picker: the stage plans, the staged hand-out of keyed moves with the capture
// filter, killer stage and deferred list, and legal move lists. initMovegenerationModule
// fills stageTable, stagePlanStart, captureRank and promotionBonus once at start-up;
// they are read-only afterwards. A picker lives on its node's stack.
#pragma once

#include <cstdint>

#include "board/movelist.h"
#include "board/position.h"
#include "board/types.h"

namespace varnholt {
struct SearchContext;
}

namespace varnholt::board {

// Stage codes.
constexpr int STAGE_START = 0;             // hands out what the start put in the list
constexpr int STAGE_END = 1;               // no more moves
constexpr int STAGE_CAPTURES_CACHING = 2;  // captures and promotions, filling the attack cache
constexpr int STAGE_CAPTURES = 3;          // the same without the cache
constexpr int STAGE_KILLERS = 4;
constexpr int STAGE_QUIET = 5;
constexpr int STAGE_DEFERRED = 6;  // under-promotions, then captures that failed the filter
constexpr int STAGE_EVASIONS = 7;
constexpr int STAGE_CHECKS = 8;        // checks, captures included
constexpr int STAGE_QUIET_CHECKS = 9;  // checks to empty squares, losing ones dropped

// Plans, as indices into stagePlanStart.
constexpr int PLAN_MAIN = 0;
constexpr int PLAN_EVASION = 1;
constexpr int PLAN_QUIESCENCE_CHECKS = 2;
constexpr int PLAN_QUIESCENCE = 3;
constexpr int PLAN_CAPTURES_AND_CHECKS = 4;
constexpr int STAGE_TABLE_SIZE = 20;
constexpr int PLAN_COUNT = 5;

// Written only by initMovegenerationModule.
extern int32_t stageTable[STAGE_TABLE_SIZE];
extern int32_t stagePlanStart[PLAN_COUNT];

// Fills the stage tables, captureRank and promotionBonus. Returns 0.
int initMovegenerationModule();

// Alpha-beta and mate search nodes: the main plan (the hash move first when it is not
// NO_MOVE; it must be pseudo-legal), or the evasion plan when in check.
void initMovePicker(MovePicker& picker, Position& position, uint32_t* killerSlots, const uint16_t* historyTable,
                    Move hashMove, int inCheck);
// Last ply of the mate search: captures that pass the filter, then checks.
void initCheckMovePicker(MovePicker& picker, Position& position, const uint16_t* historyTable);
// The empty state of a plain move list: the same without a history table.
void initPlainMoveList(MovePicker& list, Position& position);
// Quiescence: evasions in check, else captures and quiet checks (depth >= 0) or captures.
void initQuiescenceMovePicker(MovePicker& picker, Position& position, uint32_t* killerSlots,
                              const uint16_t* historyTable, int depth, int inCheck);

// The filtered hand-out of the capture and quiet-check stages and the step to the next
// stage: the part of getNextMove that is not a plain list read.
Move getNextFilteredMove(MovePicker& picker);

// The stages whose moves getNextFilteredMove hands out, as it sets some aside.
inline bool isFilteredStage(int stage) {
  return stage == STAGE_CAPTURES_CACHING || stage == STAGE_CAPTURES || stage == STAGE_QUIET_CHECKS;
}

// The next keyed move of the plan, or NO_MOVE once it is used up. The position must be
// the same at every call. stageTable[picker.stageIndex] is the stage of the move returned.
inline Move getNextMove(MovePicker& picker) {
  if (picker.cursor < picker.listCount && !isFilteredStage(stageTable[picker.stageIndex]))
    return picker.moveList[picker.cursor++];
  return getNextFilteredMove(picker);
}

// Passes over the next moves of a stage handed out without a filter while skip accepts
// them: for a search that would set each of them aside unsearched.
template <typename Skip>
inline void skipMovesWhile(MovePicker& picker, Skip&& skip) {
  if (isFilteredStage(stageTable[picker.stageIndex])) return;
  while (picker.cursor < picker.listCount && skip(picker.moveList[picker.cursor])) ++picker.cursor;
}

// Every legal move of the context's current position into list, sorted by descending
// key (equal keys in generation order). Clears killer slots 0 and 1 of the current ply.
void generateLegalMoveList(SearchContext& context, MovePicker& list);

}  // namespace varnholt::board
