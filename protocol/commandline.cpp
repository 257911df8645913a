/*
 * Turns the argument vector into a ProgramOptions record in one pass from left to right, so when
 * an option is repeated the last one wins.
 */
#include "protocol/commandline.h"

#include <cstring>

namespace varnholt::protocol {

// Constant-initialised: the defaults hold even for code that runs without a command line.
ProgramOptions programOptions = {0, 1, 0, nullptr, nullptr, nullptr};

void parseCommandLine(int argc, char** argv, ProgramOptions& options) {
  options = ProgramOptions{0, 1, 0, nullptr, nullptr, nullptr};
  for (int i = 0; i < argc; ++i) {
    const char* word = argv[i];
    bool hasArgument = i + 1 < argc;
    if (std::strcmp(word, "-m") == 0) {
      options.moduleTest = 1;
      options.uciMode = 0;
    } else if (std::strcmp(word, "-d") == 0) {
      options.evaluateOnly = 1;
    } else if (std::strcmp(word, "-t") == 0 && hasArgument) {
      options.uciMode = 0;
      // ++i consumes the argument, so it is not read as an option itself: "-t -m" takes "-m" as
      // the file name and leaves moduleTest at 0.
      options.testSuiteFile = argv[++i];
    } else if (std::strcmp(word, "-e") == 0 && hasArgument) {
      options.tablebasePath = argv[++i];
    } else if (std::strcmp(word, "-b") == 0 && hasArgument) {
      options.bookFile = argv[++i];
    }
  }
}

}  // namespace varnholt::protocol
