// The test-suite runner ("-t", and the self-check's last group): solves the positions of
// a PGN file one after the other, 60 s each, and reports how many it solved. Its one
// context and job live in games/testsuite.cpp; while it waits for a search, search
// thread 0 runs onTestSearchEvent, so the two never use them at the same time.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/context.h"
#include "search/job.h"

namespace varnholt::games {

constexpr int64_t TEST_POSITION_MS = 60000;  // target and hard limit of every position
// With Black to move, a value above this is Black's mate and shows as such from White's side.
constexpr int TEST_MATE_VIEW_VALUE = 20000;

// 0 after the whole file; openPgnFile's PGN_NOT_OPENED (nothing printed) or PGN_REFUSED
// (with a message) when the file cannot be used.
int runTestSuite(const char* fileName);

// Searches the job; 1 when the best move is one of its solutions, else 0.
int checkBestMoveSolution(SearchJob& job);
// Searches the job; 1 when the mate search's winning first moves are exactly the
// solutions, else 0 (also when the search ended at the time limit).
int checkMateSolutions(SearchJob& job);
// The static evaluation of the job's position, with caches of the runner's own; the
// value is not used.
int evaluateTestPosition(SearchJob& job);
// Starts the search threads on the job and waits until they have ended.
void runSearchAndWait(SearchJob& job);

// The runner's search-event receiver: the node line at the end of a search and one
// iteration line per new best move.
void onTestSearchEvent(int event, SearchContext& context);
// "iteration: clock pv (score) nodes" with the score from White's view.
void logTestIterationLine(int iteration, int64_t elapsedMs, const char* pv, int value, uint64_t nodes, Color side);
// The first moves of the context's principal variation as numbered SAN movetext: a new
// heap text that the caller frees.
char* getPvAsSan(const SearchContext& context);

}  // namespace varnholt::games
