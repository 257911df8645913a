// The module self-check ("-m"): fifteen groups named after the modules, in a fixed
// order, each running its module's operations on fixed inputs and reporting that they
// ran through; the last runs the test suite MODULE_TEST_FILE of the working directory.
// No state of its own; it runs on the main thread before any other batch job.
#pragma once

#include "board/types.h"
#include "search/context.h"

namespace varnholt::games {

constexpr const char* MODULE_TEST_FILE = "moduletest.pgn";

// 0 when every group passed, -1 at the first failing group (its report is not written).
int runModuleTests();
// "Module NAME tested successfully." through printOrLog.
void reportModuleTested(const char* moduleName);

// The group exercises (games/selfcheckgroups.cpp); each returns 0.
int testIoModule();
int testToolsModule();
int testPositionModule();
int testFenModule();
int testPgnModule();
int testEvaluationModule();
int testTablebaseModule();
// The test suite MODULE_TEST_FILE: 0, or -1 with a "###" line naming the file when it
// cannot be opened.
int runModuleTestSuite();

// Makes the move with makeMove without a legality test, as long as the position stays one:
// the from square must hold a man of the side to move and the target none of its own
// men or a king. Returns 1 when the move was made, else 0.
int testMakeMove(Square from, Square to, int promotion, SearchContext& context);

}  // namespace varnholt::games
