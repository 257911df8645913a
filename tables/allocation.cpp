/*
 * Wraps malloc so that callers need no null check.
 */
#include "tables/allocation.h"

#include <cstdio>
#include <cstdlib>

namespace varnholt::tables {

void* allocateCounted(std::size_t bytes) {
  // malloc(0) may return null, which would look like exhaustion.
  void* memory = std::malloc(bytes == 0 ? 1 : bytes);
  if (memory == nullptr) {
    std::printf("*** Cannot allocate %zu bytes of memory\n", bytes);
    std::fflush(stdout);
    std::exit(1);
  }
  return memory;
}

}  // namespace varnholt::tables
