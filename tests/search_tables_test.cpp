// The late-move reduction and move-count tables against the values the search relies on.
#include <gtest/gtest.h>

#include "search/predicates.h"

namespace {

using namespace varnholt::search;

// One row of the tables: the depth index, then the expected reductions in the order of the columns
// array of the test below.
struct ReductionRow {
  int depthPlies;
  int pv[7];
  int nonPv[7];
};

TEST(SearchTables, ReductionsAtSampleRowsAndColumns) {
  const int columns[7] = {2, 3, 4, 6, 10, 20, 63};
  const ReductionRow rows[] = {
      {3, {0, 0, 0, 0, 0, 2, 2}, {0, 0, 2, 2, 2, 3, 4}},   {6, {0, 0, 0, 2, 2, 2, 3}, {0, 2, 2, 3, 3, 4, 5}},
      {10, {0, 0, 2, 2, 2, 3, 4}, {2, 2, 3, 3, 4, 5, 7}},  {32, {0, 2, 2, 3, 3, 4, 5}, {2, 3, 4, 5, 6, 7, 10}},
      {63, {0, 2, 2, 3, 4, 5, 6}, {2, 4, 4, 5, 7, 9, 12}},
  };
  for (const ReductionRow& row : rows) {
    for (int c = 0; c < 7; ++c) {
      EXPECT_EQ(lmrReductionPv[row.depthPlies][columns[c]], row.pv[c]) << row.depthPlies << "/" << columns[c];
      EXPECT_EQ(lmrReductionNonPv[row.depthPlies][columns[c]], row.nonPv[c]) << row.depthPlies << "/" << columns[c];
    }
  }
}

// Each pair stands on both sides of the first reduction, which jumps from 0 straight to 2: at
// depth 2 move 8 is not reduced and move 9 is.
TEST(SearchTables, ReductionThresholdsAndEmptyEdges) {
  EXPECT_EQ(lmrReductionNonPv[2][9], 2);
  EXPECT_EQ(lmrReductionNonPv[2][8], 0);
  EXPECT_EQ(lmrReductionPv[3][16], 2);
  EXPECT_EQ(lmrReductionPv[3][15], 0);
  for (int i = 0; i < 64; ++i) {
    // ln 1 = 0 and row / column 0 are never reduced.
    EXPECT_EQ(lmrReductionPv[i][1], 0);
    EXPECT_EQ(lmrReductionNonPv[i][1], 0);
    EXPECT_EQ(lmrReductionPv[1][i], 0);
    EXPECT_EQ(lmrReductionNonPv[1][i], 0);
    EXPECT_EQ(lmrReductionPv[0][i], 0);
    EXPECT_EQ(lmrReductionNonPv[i][0], 0);
  }
}

TEST(SearchTables, ReductionsGrowWithDepthAndMovesAndPvReducesLess) {
  for (int d = 1; d < 64; ++d) {
    for (int m = 1; m < 64; ++m) {
      // At depth 10 and move 10, for example, the values are 2 and 4. Equal neighbours are allowed
      // in all three comparisons, since the tables rise in steps.
      EXPECT_LE(lmrReductionPv[d][m], lmrReductionNonPv[d][m]);
      if (d > 1) {
        EXPECT_LE(lmrReductionNonPv[d - 1][m], lmrReductionNonPv[d][m]);
      }
      if (m > 1) {
        EXPECT_LE(lmrReductionPv[d][m - 1], lmrReductionPv[d][m]);
      }
    }
  }
}

// The expected counts follow 3 + 2^(3i/8) with the exponent rounded down: index 8 gives 3 + 8 =
// 11, and index 31 gives 3 + 2048 = 2051.
TEST(SearchTables, LateMovePruningCounts) {
  const int expected[32] = {4,  4,  4,  5,   5,   5,   7,   7,   11,  11,  11,   19,   19,   19,   35,   35,
                            67, 67, 67, 131, 131, 131, 259, 259, 515, 515, 515, 1027, 1027, 1027, 2051, 2051};
  for (int i = 0; i < 32; ++i) EXPECT_EQ(lmpMoveCount[i], expected[i]) << i;
}

}  // namespace
