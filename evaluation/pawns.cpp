#include "evaluation/pawns.h"

namespace varnholt::evaluation {

// Placeholder: the pawn sets stay empty until the pawn-structure terms are built.
void analysePawnStructure(const Position&, EvalInfo& info) {
  for (Color color = 0; color < 2; ++color) {
    info.pawnFrontFill[color] = info.pawnRearSpan[color] = info.pawnAttacksAfterPush[color] = 0;
    info.pawnAttacks[color] = info.doubledPawns[color] = info.passedPawns[color] = 0;
    info.candidatePawns[color] = info.lockedPawns[color] = info.weakPawns[color] = 0;
    info.chainBaseSquares[color] = info.holes[color] = info.connectedPawns[color] = 0;
    info.passerPresent[color] = 0;
    info.pawnWeightOnLight[color] = info.pawnWeightOnDark[color] = 0;
  }
}

// Placeholder: adds nothing yet.
void evaluatePawnStructure(const Position&, EvalInfo&) {}

// Placeholder: adds nothing yet.
void evaluatePassedPawns(const Position&, EvalInfo&) {}

void clearPawnCache(PawnHashEntry* table) {
  for (int slot = 0; slot < PAWN_CACHE_SIZE; ++slot) table[slot].key = 0;
}

}  // namespace varnholt::evaluation
