// Board geometry: square masks, distances, empty-board attack rows, rays, castling
// targets, square lists and the magic slider tables. The distance tables and the two
// small colour tables are filled by initGeometryTables (first step of start-up), the
// rest by initBitboardModule; all are read-only afterwards, so any thread may read them.
#pragma once

#include <bit>
#include <cstdint>

#include "board/types.h"

namespace varnholt::board {

struct SquareList {
  int count;
  uint8_t squares[16];  // highest square first
};

// A slider's magic record for one square: the relevant mask, the multiplier, the shift
// that keeps one index bit per square of the mask, and the square's block of the shared
// attack table, one entry per subset of the mask.
struct MagicRecord {
  Bitboard relevantMask;
  uint64_t multiplier;
  const Bitboard* attacks;
  unsigned shift;
};

// The blocks of all squares together: 2^(mask size) entries a square.
constexpr int ROOK_ATTACK_ENTRIES = 102400;
constexpr int BISHOP_ATTACK_ENTRIES = 5248;

// Constant tables.
constexpr Bitboard fileMask[8] = {
    0x0101010101010101ull, 0x0202020202020202ull, 0x0404040404040404ull, 0x0808080808080808ull,
    0x1010101010101010ull, 0x2020202020202020ull, 0x4040404040404040ull, 0x8080808080808080ull,
};
constexpr Bitboard rankMask[8] = {
    0x00000000000000FFull, 0x000000000000FF00ull, 0x0000000000FF0000ull, 0x00000000FF000000ull,
    0x000000FF00000000ull, 0x0000FF0000000000ull, 0x00FF000000000000ull, 0xFF00000000000000ull,
};
extern const uint64_t rookMagicMultipliers[64];
extern const uint64_t bishopMagicMultipliers[64];

// Written only by initGeometryTables.
extern int fileDistance[64][64];
extern int rankDistance[64][64];
extern int kingDistance[64][64];
extern int taxicabDistance[64][64];
extern int castlingRightsOfColor[2];
extern int historyPieceOffset[16];

// Written only by initBitboardModule.
extern Bitboard setMask[64];
extern Bitboard clearMask[64];
extern int8_t highestBitTable[65536];
extern int8_t lowestBitTable[65536];
extern uint8_t bitCountTable[65536];
extern Bitboard darkSquares;
extern Bitboard lightSquares;
extern Bitboard notFileAMask;
extern Bitboard notFileHMask;
extern Bitboard borderMask;
extern Bitboard seventhRankMask[2];
extern Bitboard fileSpanMask[8][8];
extern Bitboard pieceAttacks[16][64];
extern Bitboard squaresBetween[64][64];
extern Bitboard squaresBehind[64][64];
extern Bitboard castlingTargets[2][16][256];
extern Bitboard filesLeftOf[64];
extern Bitboard filesRightOf[64];
extern Bitboard ranksBehind[2][64];
extern Bitboard ranksAhead[2][64];
extern SquareList squareLists[4][65536];
extern MagicRecord rookMagics[64];
extern MagicRecord bishopMagics[64];

// Start-up: the distance tables, castlingRightsOfColor and historyPieceOffset.
void initGeometryTables();
// Builds every Bitboard table, the slider tables included; a second call builds nothing. Returns 0.
int initBitboardModule();
// The magic slider tables; the last step of initBitboardModule.
void buildSliderTables();

// Bit operations. The engine visits a set from its highest square down. The hardware
// scans give the same answers as the 16-bit tables for every input.
inline int popHighestSquare(Bitboard* set) {
  if (*set == 0) return -1;
  int square = 63 - std::countl_zero(*set);
  *set &= clearMask[square];
  return square;
}
inline int popLowestSquare(Bitboard* set) {
  if (*set == 0) return -1;
  int square = std::countr_zero(*set);
  *set &= *set - 1;
  return square;
}
inline int highestSquare(Bitboard set) { return set == 0 ? -1 : 63 - std::countl_zero(set); }
inline int lowestSquare(Bitboard set) { return set == 0 ? -1 : std::countr_zero(set); }
inline int testBit(Bitboard set, Square square) { return static_cast<int>((set >> square) & 1); }
// Without a population-count instruction in the portable baseline, std::popcount is a
// library call; the same count in a few inline word operations is much cheaper. A
// 32-bit build counts the two halves in its own word size.
inline int countBits(Bitboard set) {
  if constexpr (sizeof(void*) < sizeof(Bitboard)) {
    auto countHalf = [](uint32_t half) {
      half -= (half >> 1) & 0x55555555u;
      half = (half & 0x33333333u) + ((half >> 2) & 0x33333333u);
      half = (half + (half >> 4)) & 0x0F0F0F0Fu;
      return static_cast<int>((half * 0x01010101u) >> 24);
    };
    return countHalf(static_cast<uint32_t>(set)) + countHalf(static_cast<uint32_t>(set >> 32));
  }
  set -= (set >> 1) & 0x5555555555555555ull;
  set = (set & 0x3333333333333333ull) + ((set >> 2) & 0x3333333333333333ull);
  set = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return static_cast<int>((set * 0x0101010101010101ull) >> 56);
}

// The hottest counting functions also get a body for processors with a population-count
// instruction, and one for those that also have the bit-manipulation and AVX2 sets of the
// x86-64-v3 level (shorter masking and scanning), chosen once when the program loads;
// other processors run the portable one.
// Not under ThreadSanitizer, whose runtime is not ready when the loader makes that choice.
#if defined(__GNUC__) && !defined(__clang__) && defined(__linux__) && (defined(__x86_64__) || defined(__i386__)) && \
    !defined(__SANITIZE_THREAD__)
#define VARNHOLT_POPCOUNT_CLONES __attribute__((target_clones("arch=x86-64-v3", "popcnt", "default"), flatten))
#else
#define VARNHOLT_POPCOUNT_CLONES
#endif

// The same answers through the 16-bit tables (highestBitTable, lowestBitTable,
// bitCountTable), which the hardware scans above replace; the tests compare both.
int popHighestSquareByTable(Bitboard* set);
int popLowestSquareByTable(Bitboard* set);
int countBitsByTable(Bitboard set);

inline Bitboard getKingAttacks(Square square) { return pieceAttacks[KING][square]; }
inline Bitboard getKnightAttacks(Square square) { return pieceAttacks[KNIGHT][square]; }

// Slider attacks over an occupancy: every square up to and including the first man in
// each direction; the square itself never.
inline Bitboard lookUpMagic(const MagicRecord& record, Bitboard occupancy) {
  const uint64_t product = (occupancy & record.relevantMask) * record.multiplier;
  // Every index lies in the high word (shift 52 or more); a 32-bit build shifts only that.
  if constexpr (sizeof(void*) < sizeof(Bitboard))
    return record.attacks[static_cast<uint32_t>(product >> 32) >> (record.shift & 31)];
  return record.attacks[product >> record.shift];
}
inline Bitboard getRookAttacks(Square square, Bitboard occupancy) { return lookUpMagic(rookMagics[square], occupancy); }
inline Bitboard getBishopAttacks(Square square, Bitboard occupancy) {
  return lookUpMagic(bishopMagics[square], occupancy);
}
inline Bitboard getQueenAttacks(Square square, Bitboard occupancy) {
  return getRookAttacks(square, occupancy) | getBishopAttacks(square, occupancy);
}
// Every square a man of the given code attacks from square over occupancy (a pawn's
// captures for its own colour); none for a code that is no man.
inline Bitboard getPieceAttacks(PieceCode piece, Square square, Bitboard occupancy) {
  switch (kindOf(piece)) {
    case PAWN: return pieceAttacks[piece][square];
    case KNIGHT: return getKnightAttacks(square);
    case KING: return getKingAttacks(square);
    case BISHOP: return getBishopAttacks(square, occupancy);
    case ROOK: return getRookAttacks(square, occupancy);
    case QUEEN: return getQueenAttacks(square, occupancy);
    default: return 0;
  }
}

}  // namespace varnholt::board
