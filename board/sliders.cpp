// Magic slider tables: for every square and every subset of its relevant mask, the
// ray-walk attack set stored at the subset's magic index. Each square's block has one
// entry per subset, so the rook blocks take 800 KB in all instead of 2 MB with a 12-bit
// index for every square, and stay in the core's second-level cache.
#include <bit>
#include <cstddef>

#include "board/bitboard.h"

namespace varnholt::board {

MagicRecord rookMagics[64];
MagicRecord bishopMagics[64];

namespace {

Bitboard rookAttackTable[ROOK_ATTACK_ENTRIES];
Bitboard bishopAttackTable[BISHOP_ATTACK_ENTRIES];

struct Direction {
  int fileStep, rankStep;
};
constexpr Direction rookDirections[4] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr Direction bishopDirections[4] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }

Bitboard walkRays(Square square, Bitboard occupancy, const Direction (&directions)[4]) {
  Bitboard attacks = 0;
  for (const Direction& direction : directions) {
    int file = fileOf(square) + direction.fileStep, rank = rankOf(square) + direction.rankStep;
    for (; onBoard(file, rank); file += direction.fileStep, rank += direction.rankStep) {
      attacks |= setMask[makeSquare(file, rank)];
      if (occupancy & setMask[makeSquare(file, rank)]) break;
    }
  }
  return attacks;
}

// Each ray without its last square: the edge square never changes the attack set.
Bitboard relevantMaskOf(Square square, const Direction (&directions)[4]) {
  Bitboard mask = 0;
  for (const Direction& direction : directions) {
    int file = fileOf(square) + direction.fileStep, rank = rankOf(square) + direction.rankStep;
    for (; onBoard(file + direction.fileStep, rank + direction.rankStep);
         file += direction.fileStep, rank += direction.rankStep)
      mask |= setMask[makeSquare(file, rank)];
  }
  return mask;
}

// Fills the records of all squares and their blocks, laid end to end from table.
void fillMagicRecords(MagicRecord (&records)[64], Bitboard* table, const uint64_t (&multipliers)[64],
                      const Direction (&directions)[4]) {
  for (int square = 0; square < 64; ++square) {
    MagicRecord& record = records[square];
    record.relevantMask = relevantMaskOf(square, directions);
    record.multiplier = multipliers[square];
    record.shift = static_cast<unsigned>(64 - std::popcount(record.relevantMask));
    record.attacks = table;
    Bitboard subset = 0;
    do {  // every subset of the mask, by the carry-rippler walk
      table[(subset * record.multiplier) >> record.shift] = walkRays(square, subset, directions);
      subset = (subset - record.relevantMask) & record.relevantMask;
    } while (subset != 0);
    table += std::size_t{1} << (64 - record.shift);
  }
}

}  // namespace

void buildSliderTables() {
  fillMagicRecords(rookMagics, rookAttackTable, rookMagicMultipliers, rookDirections);
  fillMagicRecords(bishopMagics, bishopAttackTable, bishopMagicMultipliers, bishopDirections);
}

}  // namespace varnholt::board
