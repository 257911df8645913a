#include "evaluation/pawns.h"

namespace varnholt::evaluation {

// Placeholder: the pawn sets stay empty until the pawn-structure terms are built.
void analysePawnStructure(const Position&, EvalInfo& info) {
  PawnEntryData& kept = info.pawnEntry;
  for (Color color = 0; color < 2; ++color) {
    info.pawnFrontFill[color] = info.pawnRearSpan[color] = 0;
    info.doubledPawns[color] = info.candidatePawns[color] = info.lockedPawns[color] = 0;
    info.weakPawns[color] = info.chainBaseSquares[color] = info.connectedPawns[color] = 0;
    kept.pawnAttacks[color] = kept.passedPawns[color] = kept.holes[color] = kept.pawnAttacksAfterPush[color] = 0;
    kept.passerPresent[color] = 0;
    kept.pawnWeightOnLight[color] = kept.pawnWeightOnDark[color] = 0;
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
