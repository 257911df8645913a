#include "games/testsuite.h"

#include <cstdio>

namespace varnholt::games {

// Only the file check so far: its positions are not searched yet.
int runTestSuite(const char* fileName) {
  std::FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) return -1;
  std::fclose(file);
  return 0;
}

}  // namespace varnholt::games
