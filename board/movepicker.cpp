/*
 * Hands out a node's moves in stages, so that later generators run only if the search still asks
 * for moves. An init function picks a plan, a run of stage codes in stageTable, and each request
 * either reads the current list or steps stageIndex on and lets the next stage refill moveList.
 * The stages share the picker: captures that fail the filter wait in deferredList, and killerTaken
 * records the killers already given out. initMovegenerationModule must run before the first picker
 * is set up, since the plan starts come from its tables.
 */
#include "board/movepicker.h"

#include "board/attacks.h"
#include "board/bitboard.h"
#include "board/move.h"
#include "board/movegen.h"

namespace varnholt::board {

int32_t stageTable[STAGE_TABLE_SIZE];
int32_t stagePlanStart[PLAN_COUNT];

namespace {

bool movegenerationModuleBuilt = false;

// Killers are taken in slot order, so these falling keys leave the list sorted without a sort.
constexpr int KILLER_KEYS[4] = {4, 3, 2, 1};

void resetPicker(MovePicker& picker, Position& position, uint32_t* killerSlots, const uint16_t* historyTable,
                 Move hashMove, int plan) {
  picker.position = &position;
  picker.killerSlots = killerSlots;
  picker.historyTable = historyTable;
  picker.hashMove = hashMove;
  picker.attackCacheCount = picker.cursor = picker.deferredCount = picker.listCount = 0;
  picker.stageIndex = stagePlanStart[plan];
}

void clearKillerTaken(MovePicker& picker) {
  for (uint8_t& taken : picker.killerTaken) taken = 0;
}

// Losing-looking captures (victim worth less than the mover) must not lose by exchange.
bool passesCaptureFilter(Position& position, Move move) {
  // Equal values pass here too, so a knight taking a knight never costs an exchange test.
  if (pieceValue[position.board[getMoveTo(move)]] >= pieceValue[position.board[getMoveFrom(move)]]) return true;
  return isStaticExchangeNonNegative(position, move);
}

// The board tests first: a killer whose man has moved or whose target has filled needs
// no look at its lines.
bool isUsableKiller(const MovePicker& picker, uint32_t killer) {
  const Position& position = *picker.position;
  const Square from = getMoveFrom(killer), to = getMoveTo(killer);
  if (position.board[to] != NO_PIECE) return false;
  if (position.board[from] != getKillerPiece(killer)) return false;
  // An en-passant capture lands on an empty square and so gets past the test for a filled target,
  // but it belongs to the capture stage and would be handed out twice.
  if (kindOf(position.board[from]) == PAWN && to == position.enPassantSquare) return false;
  return !isSameMove(killer, picker.hashMove) && isPseudoLegalMove(position, killer);
}

void takeKiller(MovePicker& picker, int slot) {
  // The slot's high half holds a piece code, not an ordering key, so it is replaced on the way
  // into the list.
  picker.moveList[picker.listCount++] = withMoveValue(picker.killerSlots[slot], KILLER_KEYS[slot]);
  picker.killerTaken[slot] = 1;
}

// Killer slots 0 and 1 are the node's own; the older slots 2 and 3 are tried only when
// neither of those can be played.
void enterKillerStage(MovePicker& picker) {
  clearKillerTaken(picker);
  // The capture list is used up by now and may be overwritten; what it set aside is in
  // deferredList.
  picker.cursor = picker.listCount = 0;
  const uint32_t* slots = picker.killerSlots;
  if (isUsableKiller(picker, slots[0])) takeKiller(picker, 0);
  if (isUsableKiller(picker, slots[1])) takeKiller(picker, 1);
  if (picker.listCount == 0) {
    if (isUsableKiller(picker, slots[2])) takeKiller(picker, 2);
    if (isUsableKiller(picker, slots[3])) takeKiller(picker, 3);
  }
}

void enterDeferredStage(MovePicker& picker) {
  // Relies on deferredCount and deferredList having survived the killer and quiet stages since the
  // captures ran.
  for (int i = 0; i < picker.deferredCount; ++i) picker.moveList[i] = picker.deferredList[i];
  picker.listCount = picker.deferredCount;
  picker.cursor = 0;
}

}  // namespace

int initMovegenerationModule() {
  if (movegenerationModuleBuilt) return 0;
  movegenerationModuleBuilt = true;
  const int32_t plans[STAGE_TABLE_SIZE] = {
      STAGE_START, STAGE_CAPTURES_CACHING, STAGE_KILLERS, STAGE_QUIET, STAGE_DEFERRED, STAGE_END,  // main
      STAGE_START, STAGE_EVASIONS, STAGE_END,                                                      // evasion
      STAGE_START, STAGE_CAPTURES_CACHING, STAGE_QUIET_CHECKS, STAGE_END,                          // quiescence checks
      STAGE_START, STAGE_CAPTURES, STAGE_END,                                                      // quiescence
      STAGE_START, STAGE_CAPTURES_CACHING, STAGE_CHECKS, STAGE_END,                                // captures and checks
  };
  // Each STAGE_START opens the next plan, giving starts 0, 6, 9, 13 and 16. The rows must
  // therefore stay in the order of the PLAN constants, and their lengths must add up to
  // STAGE_TABLE_SIZE.
  int plan = 0;
  for (int i = 0; i < STAGE_TABLE_SIZE; ++i) {
    stageTable[i] = plans[i];
    if (plans[i] == STAGE_START) stagePlanStart[plan++] = i;
  }
  for (int piece = 0; piece < 16; ++piece) {
    captureRank[piece] = 0;
    promotionBonus[piece] = 0;
  }
  const int ranks[][2] = {{PAWN, 1}, {KNIGHT, 2}, {BISHOP, 3}, {ROOK, 4}, {QUEEN, 5}, {KING, 6}};
  // The two colours of a kind differ in the lowest bit of the code.
  for (const auto& [kind, rank] : ranks) captureRank[kind] = captureRank[kind | 1] = rank;
  // Only one colour's codes are set because a move stores its promotion as the White code. A queen
  // promotion taking a rook gets 4000 + 6 x 4 = 4024, ahead of plain captures; the other
  // promotions fall below even a quiet move with a zero counter, at -24000, and still fit the
  // signed 16-bit key.
  promotionBonus[QUEEN] = 4000;
  promotionBonus[ROOK] = -27996;
  promotionBonus[BISHOP] = -27997;
  promotionBonus[KNIGHT] = -27998;
  return 0;
}

void initMovePicker(MovePicker& picker, Position& position, uint32_t* killerSlots, const uint16_t* historyTable,
                    Move hashMove, int inCheck) {
  resetPicker(picker, position, killerSlots, historyTable, hashMove, inCheck ? PLAN_EVASION : PLAN_MAIN);
  // STAGE_START is unfiltered, so the hash move goes out before anything is generated. In check it
  // is only recorded in picker.hashMove.
  if (!inCheck && hashMove != NO_MOVE) {
    picker.moveList[0] = hashMove;
    picker.listCount = 1;
  }
}

void initCheckMovePicker(MovePicker& picker, Position& position, const uint16_t* historyTable) {
  resetPicker(picker, position, nullptr, historyTable, NO_MOVE, PLAN_CAPTURES_AND_CHECKS);
  // This plan has no killer stage to clear the flags, and a stale one would make
  // takenKillerTargets read the null killerSlots.
  clearKillerTaken(picker);
}

void initPlainMoveList(MovePicker& list, Position& position) { initCheckMovePicker(list, position, nullptr); }

void initQuiescenceMovePicker(MovePicker& picker, Position& position, uint32_t* killerSlots,
                              const uint16_t* historyTable, int depth, int inCheck) {
  int plan = inCheck ? PLAN_EVASION : depth >= 0 ? PLAN_QUIESCENCE_CHECKS : PLAN_QUIESCENCE;
  resetPicker(picker, position, killerSlots, historyTable, NO_MOVE, plan);
  clearKillerTaken(picker);
}

Move getNextFilteredMove(MovePicker& picker) {
  for (;;) {
    const int stage = stageTable[picker.stageIndex];
    if (stage == STAGE_CAPTURES_CACHING || stage == STAGE_CAPTURES) {
      while (picker.cursor < picker.listCount) {
        Move move = picker.moveList[picker.cursor++];
        if (passesCaptureFilter(*picker.position, move)) return move;
        // Only the main plan has a deferred stage; in the other plans with a capture stage, a move
        // set aside here is never handed out.
        picker.deferredList[picker.deferredCount++] = move;
      }
    } else if (stage == STAGE_QUIET_CHECKS) {
      while (picker.cursor < picker.listCount) {
        Move move = picker.moveList[picker.cursor++];
        if (isStaticExchangeNonNegative(*picker.position, move)) return move;
      }
    } else if (picker.cursor < picker.listCount) {
      return picker.moveList[picker.cursor++];
    }
    // A finished picker stays finished.
    if (stage == STAGE_END) return NO_MOVE;

    // Each generator refills the list and the loop then reads it under the new stage's rule, so an
    // empty stage just leads on to the next. On reaching STAGE_END the index stays there; one more
    // step would enter the following plan.
    switch (stageTable[++picker.stageIndex]) {
      case STAGE_CAPTURES_CACHING: generateCapturesAndAttacks(picker); break;
      case STAGE_CAPTURES: generateCaptures(picker); break;
      case STAGE_KILLERS: enterKillerStage(picker); break;
      case STAGE_QUIET: generateQuietMoves(picker); break;
      case STAGE_DEFERRED: enterDeferredStage(picker); break;
      case STAGE_EVASIONS: generateEvasions(picker); break;
      case STAGE_CHECKS: generateChecks(picker, 1); break;
      case STAGE_QUIET_CHECKS: generateChecks(picker, 0); break;
      default: return NO_MOVE;  // STAGE_END
    }
  }
}

}  // namespace varnholt::board
