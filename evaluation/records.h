// The records every evaluation term shares: the per-thread cache entries (pawn
// structure, king shelter, whole evaluations) and EvalInfo, the work record of one
// evaluatePosition call on the caller's stack. The caches belong to the thread slots;
// evaluatePosition and evaluateThroughCache fill them, clearPawnCache,
// clearShelterCache and clearEvalCache empty them at a new game.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace varnholt {

constexpr int PAWN_CACHE_SIZE = 65536;         // slot = pawnHashValue & 0xFFFF
constexpr int SHELTER_CACHE_SIZE = 1 << 19;    // slot = shelter key & 0x7FFFF
constexpr int EVAL_CACHE_SIZE = 1 << 18;       // slot = position hash & 0x3FFFF

// What the pawn stage keeps of one pawn structure: the sets, flags and weights the later
// stages read, and the pawn-structure score. Read in place from the cache.
struct PawnEntryData {
  Bitboard pawnAttacks[2];
  Bitboard passedPawns[2];
  Bitboard holes[2];
  Bitboard pawnAttacksAfterPush[2];
  uint8_t passerPresent[2];
  PackedScore score;
  int32_t pawnWeightOnLight[2];
  int32_t pawnWeightOnDark[2];
};

// One slot of the pawn cache; key 0 marks an empty slot.
struct PawnHashEntry {
  uint64_t key;
  PawnEntryData data;
};

// The shelter value of one king for its pawns, square and castling rights.
struct ShelterHashEntry {
  uint64_t key;
  int32_t value;
};

// What the searches read of one whole evaluation; key 0 marks an empty slot.
struct EvalHashEntry {
  uint64_t key;
  int32_t value;
  int32_t threatMargin;  // the side to move's
};

// Empties the first entries slots of a per-thread cache: key 0 marks an empty slot in
// each of them.
template <typename Entry>
void clearCacheKeys(Entry* table, int entries) {
  for (int slot = 0; slot < entries; ++slot) table[slot].key = 0;
}

// One evaluation's work sets; fields indexed [2] by colour. Only pawnEntry survives a
// cache hit: the other pawn sets are valid only when the entry was computed in this
// call, so nothing after the pawn stage reads them.
struct EvalInfo {
  PawnEntryData* pawnEntry;  // the pawn cache slot of this evaluation
  Bitboard pawnFrontFill[2];
  Bitboard pawnRearSpan[2];
  Bitboard doubledPawns[2];
  Bitboard candidatePawns[2];
  Bitboard lockedPawns[2];
  Bitboard weakPawns[2];
  Bitboard chainBaseSquares[2];
  Bitboard connectedPawns[2];
  Bitboard mobilityArea[2];
  Bitboard unprotectedMen[2];
  Bitboard kingZone[2];
  Bitboard allAttacks[2];
  Bitboard knightAttacks[2];
  Bitboard bishopAttacks[2];
  Bitboard rookAttacks[2];
  Bitboard queenAttacks[2];
  PackedScore kingAttack[2];
  int32_t kingAttackHits[2];
  int32_t threatCount[2];
  int32_t advancedPieceCount[2];
  uint8_t kingSafetyActive[2];
  ShelterHashEntry* shelterCache;
  PackedScore score;  // pawn and positional terms, White's view
  // The largest single term counted against each colour; the quiescence search
  // widens its delta margin by the side to move's.
  int32_t threatMargin[2];
};

// A term counted in the view of colour Us, turned into White's view.
template <Color Us>
constexpr PackedScore whiteView(PackedScore term) {
  return Us == WHITE ? term : -term;
}
template <Color Us>
constexpr int whiteView(int term) {
  return Us == WHITE ? term : -term;
}

}  // namespace varnholt
