// Writing a solved material as plain table files: every position of each side to move
// (with its images under the board's symmetries) at its entry index, 127 where no
// position lands. A symmetric table gets side 0's file only.
#pragma once

#include <cstdint>
#include <string>

#include "tools/tablegen/solver.h"

namespace varnholt::tablegen {

struct TableFileReport {
  uint64_t positions = 0;  // entries that got a value, both sides
  uint64_t clashes = 0;    // positions of different values at one index
  uint64_t outside = 0;    // positions whose index lies beyond the entry count
};

// Solves the named table (three or four men) and writes DIR/NAME.nbw and DIR/NAME.nbb.
// Prints its problems on standard error and returns false on any.
bool writeTableFiles(TableSet& set, const std::string& directory, const char* name, TableFileReport& report);

}  // namespace varnholt::tablegen
