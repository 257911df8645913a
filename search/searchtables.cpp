/*
 * Fills the reduction and move-count tables once at start-up, so a node search needs only a
 * lookup.
 */
#include <cmath>

#include "search/predicates.h"
#include "search/search.h"

namespace varnholt::search {

int lmrReductionPv[64][64];
int lmrReductionNonPv[64][64];
int lmpMoveCount[32];

namespace {

// With depth 8, 8 moves and divisor 3.0, x is about 1.94 and the result 3; divisor 6.0 gives 2.
// Nothing between 0 and 2 can come out.
int reductionFor(int depthPlies, int movesSearched, double divisor) {
  double x = std::log(static_cast<double>(depthPlies)) * std::log(static_cast<double>(movesSearched)) / divisor + 0.5;
  return x >= 1.0 ? static_cast<int>(std::floor(2.0 * x)) : 0;
}

}  // namespace

void initReductionTables() {
  for (int depth = 0; depth < 64; ++depth) {
    for (int moves = 0; moves < 64; ++moves) {
      bool edge = depth == 0 || moves == 0;
      lmrReductionPv[depth][moves] = edge ? 0 : reductionFor(depth, moves, 6.0);
      lmrReductionNonPv[depth][moves] = edge ? 0 : reductionFor(depth, moves, 3.0);
    }
  }
  // Integer division makes steps: entry 0 is 4, entry 8 is 11.
  for (int i = 0; i < 32; ++i) lmpMoveCount[i] = (1 << (3 * i / 8)) + 3;
}

int initSearchModule() {
  initReductionTables();
  return 0;
}

}  // namespace varnholt::search
