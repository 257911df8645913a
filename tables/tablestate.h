// What the registered table files share beside the catalogue's per-side file state: the
// one block decoder and the spin lock over all of it. Registration writes the state on
// the main thread while no search runs; probes read and change it only under
// tablebaseLock.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "tables/catalogue.h"
#include "tables/decompress.h"

namespace varnholt::tables {

extern std::unique_ptr<TableDecoderState> tableDecoder;

// A spin lock: held for a cache hit's few nanoseconds, or for one block read.
class TablebaseLock {
 public:
  void lock() {
    while (flag_.test_and_set(std::memory_order_acquire))
      while (flag_.test(std::memory_order_relaxed)) {
      }
  }
  void unlock() { flag_.clear(std::memory_order_release); }

 private:
  std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

extern TablebaseLock tablebaseLock;

// Closes every open extent stream.
void closeAllTableFiles();
// Releases the path of an extent that could not be read (and closes its stream), so the
// probe no longer uses it.
void forgetTableExtent(int id, int side, int extent);

}  // namespace varnholt::tables
