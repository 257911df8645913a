// What the search threads are asked to do: the SearchJob that the protocol and the
// test-suite runner fill and hand to startSearchThreads.
#pragma once

#include <cstdint>

#include "board/movelist.h"
#include "search/context.h"

namespace varnholt {

constexpr int JOB_SEARCH = 0;
constexpr int JOB_TEST_SEARCH = 1;
constexpr int JOB_MATE_SEARCH = 2;
constexpr int JOB_TEST_MATE_SEARCH = 3;

struct SearchJob {
  int32_t type;
  SearchContext* context;  // copied into every thread slot
  int32_t mateDepth;
  MoveList solutionList;  // test jobs: the moves that solve the position
  MoveList mateList;      // mate jobs: filled by the mate search
  alignas(8) uint32_t result;  // best move with its value in the high half
  alignas(8) uint64_t nodeTotal;
};

}  // namespace varnholt
