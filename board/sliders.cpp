// Magic slider tables: for every square and every subset of its relevant mask, the
// ray-walk attack set stored at the subset's magic index.
#include "board/bitboard.h"
#include "board/largepages.h"

namespace varnholt::board {

// The rook table, 2 MB read at random, starts on a large page so that all but its last
// 4% can lie in one; the bishop table is small enough for ordinary pages.
alignas(LARGE_PAGE_BYTES) RookMagic rookMagics[64];
BishopMagic bishopMagics[64];

namespace {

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

template <int TableSize>
void fillMagicRecord(MagicRecord<TableSize>& record, Square square, uint64_t multiplier, int shift,
                     const Direction (&directions)[4]) {
  record.relevantMask = relevantMaskOf(square, directions);
  record.multiplier = multiplier;
  for (Bitboard& entry : record.attacks) entry = 0;
  Bitboard subset = 0;
  do {  // every subset of the mask, by the carry-rippler walk
    record.attacks[(subset * multiplier) >> shift] = walkRays(square, subset, directions);
    subset = (subset - record.relevantMask) & record.relevantMask;
  } while (subset != 0);
}

}  // namespace

void buildSliderTables() {
  adviseLargePages(rookMagics, sizeof rookMagics);
  for (int square = 0; square < 64; ++square) {
    fillMagicRecord(rookMagics[square], square, rookMagicMultipliers[square], ROOK_MAGIC_SHIFT, rookDirections);
    fillMagicRecord(bishopMagics[square], square, bishopMagicMultipliers[square], BISHOP_MAGIC_SHIFT,
                    bishopDirections);
  }
}

}  // namespace varnholt::board
