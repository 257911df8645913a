/*
 * Checks the bit scans, ray tables and slider attacks in two ways: against squares listed by hand,
 * and against slower routines that must agree. The scans are paired with their table-driven twins.
 * The slider lookups are compared with a walk that goes one square at a time. The tables are
 * global and must be filled before these tests run; one test alters an entry and puts it back.
 */
#include <gtest/gtest.h>

#include <random>

#include "board/bitboard.h"

using namespace varnholt;
using namespace varnholt::board;

namespace {

Bitboard squares(std::initializer_list<int> list) {
  Bitboard set = 0;
  for (int square : list) set |= 1ull << square;
  return set;
}

// Adds each square before testing whether it is occupied, so the first man on a ray is included
// and nothing beyond it. A bishop on A1 with a man on C3 gets B2 and C3, not D4. The walk starts
// one step away, so a man on the origin has no effect.
Bitboard walkedAttacks(Square square, Bitboard occupancy, bool rook) {
  const int rookSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  const int bishopSteps[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  Bitboard result = 0;
  for (int d = 0; d < 4; ++d) {
    int df = rook ? rookSteps[d][0] : bishopSteps[d][0], dr = rook ? rookSteps[d][1] : bishopSteps[d][1];
    for (int f = fileOf(square) + df, r = rankOf(square) + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
      result |= 1ull << (r * 8 + f);
      if (occupancy & (1ull << (r * 8 + f))) break;
    }
  }
  return result;
}

}  // namespace

TEST(Bitboard, BitScansAndCounts) {
  Bitboard set = squares({A1});
  EXPECT_EQ(popHighestSquare(&set), A1);
  EXPECT_EQ(set, 0u);
  EXPECT_EQ(popHighestSquare(&set), -1);
  EXPECT_EQ(set, 0u);
  set = squares({A1, H8});
  EXPECT_EQ(popHighestSquare(&set), H8);
  EXPECT_EQ(popHighestSquare(&set), A1);
  set = squares({A1, H8});
  EXPECT_EQ(popLowestSquare(&set), A1);
  EXPECT_EQ(countBits(~0ull), 64);
  EXPECT_EQ(testBit(squares({C3}), D4), 0);
  EXPECT_EQ(testBit(squares({C3}), C3), 1);
}

TEST(Bitboard, HardwareScansAgreeWithTables) {
  for (uint32_t value = 0; value < 65536; ++value)
    for (int chunk = 0; chunk < 4; ++chunk) {
      Bitboard a = static_cast<Bitboard>(value) << (16 * chunk), b = a;
      ASSERT_EQ(countBits(a), countBitsByTable(a));
      ASSERT_EQ(popHighestSquare(&a), popHighestSquareByTable(&b));
      ASSERT_EQ(a, b);
      // Bit 63 gives the low scan a higher bit to leave alone; value 0 stays empty to cover the -1
      // case.
      a = b = static_cast<Bitboard>(value) << (16 * chunk) | (value ? 1ull << 63 : 0);
      ASSERT_EQ(popLowestSquare(&a), popLowestSquareByTable(&b));
      ASSERT_EQ(a, b);
    }
  std::mt19937_64 random(64);
  for (int i = 0; i < 100000; ++i) {
    const Bitboard set = random() & random();
    ASSERT_EQ(countBits(set), countBitsByTable(set)) << set;
  }
}

TEST(Bitboard, RaysAndAttackRows) {
  EXPECT_EQ(squaresBetween[A1][H8], squares({B2, C3, D4, E5, F6, G7}));
  EXPECT_EQ(squaresBetween[A1][B3], 0u);
  EXPECT_EQ(squaresBetween[A1][A2], 0u);
  // The ray runs on from the first square, away from the second, to the edge; hence nothing lies
  // behind H8 seen from A1.
  EXPECT_EQ(squaresBehind[C3][A1], squares({D4, E5, F6, G7, H8}));
  EXPECT_EQ(squaresBehind[H8][A1], 0u);
  EXPECT_EQ(squaresBehind[A1][C3], 0u);
  EXPECT_EQ(getKnightAttacks(A1), squares({B3, C2}));
  EXPECT_EQ(getKnightAttacks(H1), squares({F2, G3}));
  EXPECT_EQ(getKingAttacks(A1), squares({A2, B1, B2}));
  EXPECT_EQ(pieceAttacks[WHITE_PAWN][A8], 0u);
  EXPECT_EQ(pieceAttacks[BLACK_PAWN][H1], 0u);
  EXPECT_EQ(pieceAttacks[WHITE_PAWN][A2], squares({B3}));
  EXPECT_EQ(fileSpanMask[6][1], fileSpanMask[1][6]);
  EXPECT_EQ(fileSpanMask[1][6], ~(fileMask[0] | fileMask[7]));
}

TEST(Bitboard, CastlingTargetsAndSquareLists) {
  EXPECT_EQ(castlingTargets[WHITE][15][0], squares({C1, G1}));
  EXPECT_EQ(castlingTargets[WHITE][15][1 << 1], squares({G1}));
  for (int byte = 0; byte < 256; ++byte) EXPECT_EQ(castlingTargets[WHITE][12][byte], 0u);
  EXPECT_EQ(castlingTargets[BLACK][4][1 << 7], squares({G8}));
  EXPECT_EQ(squareLists[1][1].count, 1);
  // The first index picks a group of 16 squares and the second holds its bits: group 1, bit 0 is
  // square 16, A3.
  EXPECT_EQ(squareLists[1][1].squares[0], A3);
  EXPECT_EQ(squareLists[0][65535].count, 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(squareLists[0][65535].squares[i], 15 - i);
}

TEST(Bitboard, SecondInitBuildsNothing) {
  Bitboard saved = pieceAttacks[KING][E1];
  // The zero is a marker: a rebuild would overwrite it with the king's attacks. EXPECT rather than
  // ASSERT lets the restore below run even after a failure.
  pieceAttacks[KING][E1] = 0;
  EXPECT_EQ(initBitboardModule(), 0);
  EXPECT_EQ(pieceAttacks[KING][E1], 0u);
  pieceAttacks[KING][E1] = saved;
}

TEST(Sliders, Examples) {
  EXPECT_EQ(countBits(getRookAttacks(A1, 0)), 14);
  EXPECT_EQ(getRookAttacks(A1, squares({A4})), squares({A2, A3, A4, B1, C1, D1, E1, F1, G1, H1}));
  // Men on the last square of a ray block nothing further, so H1 and A8 change nothing.
  EXPECT_EQ(getRookAttacks(A1, squares({H1, A8})), getRookAttacks(A1, 0));
  EXPECT_EQ(countBits(getBishopAttacks(D4, 0)), 13);
  EXPECT_EQ(getBishopAttacks(D4, squares({F6, B2})), squares({E5, F6, C3, B2, C5, B6, A7, E3, F2, G1}));
}

// The relevant mask holds exactly the squares whose occupancy changes the walked attack
// set, and every subset of it, with any men off the mask added, finds the walked set.
TEST(Sliders, EverySubsetOfEveryMaskMatchesRayWalk) {
  std::mt19937_64 random(7);
  for (bool rook : {true, false})
    for (int square = 0; square < 64; ++square) {
      const MagicRecord& record = rook ? rookMagics[square] : bishopMagics[square];
      const Bitboard mask = record.relevantMask;
      const Bitboard empty = walkedAttacks(square, 0, rook);
      // A lone man matters only if his ray continues past him: for a rook on A1, A7 belongs to the
      // mask but A8 does not.
      for (int other = 0; other < 64; ++other)
        ASSERT_EQ(testBit(mask, other) == 1, walkedAttacks(square, setMask[other], rook) != empty)
            << square << " " << other;
      Bitboard subset = 0;
      do {
        const Bitboard offMask = random() & random() & ~mask;
        ASSERT_EQ(rook ? getRookAttacks(square, subset | offMask) : getBishopAttacks(square, subset | offMask),
                  walkedAttacks(square, subset, rook))
            << square << " " << subset;
        // Steps through the subsets in ascending order and wraps to 0 after the full mask. With
        // mask 101 in binary: 000, 001, 100, 101, 000. The test comes last so that the empty
        // subset is checked too.
        subset = (subset - mask) & mask;
      } while (subset != 0);
    }
}

TEST(Sliders, MatchRayWalkOnRandomOccupancies) {
  std::mt19937_64 random(12345);
  for (int square = 0; square < 64; ++square)
    for (int n = 0; n < 2000; ++n) {
      Bitboard occupancy = random() & random();
      ASSERT_EQ(getRookAttacks(square, occupancy), walkedAttacks(square, occupancy, true));
      ASSERT_EQ(getBishopAttacks(square, occupancy), walkedAttacks(square, occupancy, false));
      // The slider's own square must not influence the lookup, whether or not the occupancy
      // contains it.
      ASSERT_EQ(getRookAttacks(square, occupancy | setMask[square]), getRookAttacks(square, occupancy));
      ASSERT_EQ(getQueenAttacks(square, occupancy),
                getRookAttacks(square, occupancy) | getBishopAttacks(square, occupancy));
    }
}
