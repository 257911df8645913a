// The command line: ProgramOptions, the one record of what the program was asked to do.
// parseCommandLine fills programOptions before start-up; afterwards it is only read
// (uciMode by the message writers, evaluateOnly by the test-suite runner, tablebasePath
// by the endgame-table initialiser, the rest by main).
#pragma once

#include <cstdint>

namespace varnholt::protocol {

struct ProgramOptions {
  uint8_t moduleTest;    // "-m"
  uint8_t uciMode;       // protocol mode; cleared by "-m" and by "-t" with a file
  uint8_t evaluateOnly;  // "-d"
  // The texts point into the argument vector, which lives for the whole run.
  const char* testSuiteFile;  // "-t"
  const char* bookFile;       // "-b"
  const char* tablebasePath;  // "-e"
};

extern ProgramOptions programOptions;

// Sets the defaults, then reads every element, the program's name included. An option
// that needs an argument and stands last is ignored; anything unknown is ignored.
void parseCommandLine(int argc, char** argv, ProgramOptions& options);

}  // namespace varnholt::protocol
