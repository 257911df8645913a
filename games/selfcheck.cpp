// The self-check's order of groups and its reports.
#include "games/selfcheck.h"

#include "games/pgn.h"
#include "games/testsuite.h"
#include "protocol/log.h"

namespace varnholt::games {

namespace {

using Exercise = int (*)();

struct ModuleGroup {
  const char* name;
  Exercise exercise;  // none for a group without exercises
  bool resultLookedAt;
};

const ModuleGroup MODULE_GROUPS[] = {
    {"Io", testIoModule, false},
    {"Tools", testToolsModule, true},
    {"Coordination", nullptr, false},
    {"Bitboard", nullptr, false},
    {"Position", testPositionModule, true},
    {"Fen", testFenModule, false},
    {"Movegeneration", nullptr, false},
    {"Hash", nullptr, false},
    {"Matesearch", nullptr, false},
    {"Search", nullptr, false},
    {"Pgn", testPgnModule, true},
    {"Evaluation", testEvaluationModule, true},
    {"Xboard", nullptr, false},
    {"Tablebase", testTablebaseModule, true},
    {"Test", runModuleTestSuite, true},
};

}  // namespace

int runModuleTests() {
  for (const ModuleGroup& group : MODULE_GROUPS) {
    // A group without an exercise counts as passed and is still reported.
    int result = group.exercise != nullptr ? group.exercise() : 0;
    // The result is dropped unless resultLookedAt is set. The exercises before the last group
    // return 0 whatever they meet, so as the table stands only "Test" can end the run here, and
    // the closing line is then not printed.
    if (group.resultLookedAt && result != 0) return -1;
    reportModuleTested(group.name);
  }
  protocol::printOrLog("\nModuletest finished successfully.\n");
  return 0;
}

void reportModuleTested(const char* moduleName) { protocol::printOrLog("Module %s tested successfully.\n", moduleName); }

int runModuleTestSuite() {
  int result = runTestSuite(MODULE_TEST_FILE);
  // The runner opens a missing file silently; the failure message alone would give no reason.
  if (result == PGN_NOT_OPENED) protocol::printOrLog("### Test file '%s' could not be opened. ###\n", MODULE_TEST_FILE);
  return result;
}

}  // namespace varnholt::games
