// The endgame tables' allocator: registration, the material registry and the compressed
// files' state take their memory here, and an exhausted heap ends the process.
#pragma once

#include <cstddef>

namespace varnholt::tables {

// The memory, never null: on failure prints "*** Cannot allocate N bytes of memory" on
// standard output and exits with status 1.
void* allocateCounted(std::size_t bytes);

}  // namespace varnholt::tables
