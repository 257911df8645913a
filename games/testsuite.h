// The test-suite runner ("-t"): solves the positions of a PGN file and reports how many
// it solved.
#pragma once

namespace varnholt::games {

// 0 after the whole file; -1, with nothing printed, when the file cannot be opened.
int runTestSuite(const char* fileName);

}  // namespace varnholt::games
