// The program entry: command line, start-up, then the UCI loop or the batch modes.
#include "games/book.h"
#include "games/selfcheck.h"
#include "games/testsuite.h"
#include "protocol/commandline.h"
#include "protocol/log.h"
#include "protocol/startup.h"
#include "protocol/uci.h"

using namespace varnholt;

int main(int argc, char** argv) {
  protocol::ProgramOptions& options = protocol::programOptions;
  // The options come first because start-up already depends on them: printOrLog chooses its target
  // by uciMode, and the tablebase initialiser reads tablebasePath.
  protocol::parseCommandLine(argc, argv, options);
  protocol::initAllModules();

  if (options.uciMode) {
    protocol::runUciLoop();
    return 0;
  }
  // A batch job that succeeds falls through to the next, so "-m", "-t" and "-b" can run in one
  // call, in this order; the first failure ends it with -1.
  if (options.moduleTest && games::runModuleTests() != 0) {
    protocol::printOrLog("\n##### Moduletest failed! #####\n");
    return -1;
  }
  if (options.testSuiteFile != nullptr && games::runTestSuite(options.testSuiteFile) != 0) return -1;
  if (options.bookFile != nullptr && games::runBookBuilder(options.bookFile) != 0) return -1;
  protocol::printOrLog("Main thread terminated.\n");
  return 0;
}
