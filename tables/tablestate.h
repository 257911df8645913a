// The run-time state of registered table files: per table side the extent paths, open
// streams and decoding states, the cache buckets, the one shared block decoder, and the
// spin lock over all of it. Registration writes the state on the main thread while no
// search runs; probes read and change it only under tablebaseLock.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "tables/catalogue.h"
#include "tables/decompress.h"

namespace varnholt::tables {

constexpr int CACHE_BUCKETS = 32;

struct TablebaseCacheSlot;

// Files of one table side (side 0's serve both sides of a symmetric table).
struct TableSideFiles {
  std::string extentPath[MAX_TABLE_EXTENTS];  // empty: the extent is not registered
  std::FILE* extentFile[MAX_TABLE_EXTENTS];   // opened on the first read
  std::unique_ptr<CompressedTableInfo> extentCompression[MAX_TABLE_EXTENTS];  // none: a plain file
  std::unique_ptr<TablebaseCacheSlot*[]> blockBuckets;  // CACHE_BUCKETS heads once registered
  bool split;  // stored in extents of 2^31 bytes, set with the first registered extent
};

extern TableSideFiles tableSideFiles[TABLE_COUNT][2];
extern std::unique_ptr<TableDecoderState> tableDecoder;

// A spin lock: held for a cache hit's few hundred nanoseconds, or one block read.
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
// Releases the path of an extent that could not be read, so the probe no longer uses it.
void forgetTableExtent(int id, int side, int extent);

}  // namespace varnholt::tables
