// Large pages for the big tables read at random (the search's table, the thread slots'
// caches): through 4 KB pages most of their reads also miss the address-translation
// cache. No state of its own.
#pragma once

#include <cstddef>

namespace varnholt::board {

constexpr size_t LARGE_PAGE_BYTES = size_t{1} << 21;  // 2 MB

// Asks the kernel to back the whole large pages inside [begin, begin + bytes) with large
// pages. Only a hint: where the kernel has none, nothing changes. Call it before the
// memory is first written, since pages already in use keep their size.
void adviseLargePages(void* begin, size_t bytes);

}  // namespace varnholt::board
