// The catalogue of the 440 endgame tables: id, material name, flags, entry counts and
// the two index plans of each, with the run-time file state that registration, the
// block cache and the probe share. The static fields are compiled in, initIndexFunctions
// fills the plans, and registration writes the run-time fields while no search runs.
#pragma once

#include <cstdint>
#include <cstdio>

#include "tables/indexfunctions.h"

namespace varnholt::tables {

struct CompressedTableInfo;  // decoding state of a compressed extent
struct TablebaseCacheSlot;   // a block-cache slot

constexpr uint32_t TABLE_SYMMETRIC = 1;  // side 0's data serves both sides to move
constexpr uint32_t TABLE_16BIT = 2;      // 16-bit little-endian entries, else 8-bit
constexpr uint32_t TABLE_SPLIT = 4;      // stored in extents of 2^31 bytes

constexpr int TABLE_COUNT = 441;  // ids 1..440 and the placeholder record 0
constexpr int LAST_TABLE_ID = 440;
constexpr int MAX_TABLE_EXTENTS = 18;
constexpr int TABLE_BUCKET_COUNT = 32;
constexpr int TABLE_NAME_SIZE = 8;
constexpr uint64_t TABLE_EXTENT_BYTES = 1ull << 31;

struct TableDescriptor {
  int32_t id;
  uint32_t flags;
  TbIndexPlan indexFunction[2];  // side 0 to move, side 1 to move
  char name[TABLE_NAME_SIZE];    // also the base name of the table's files
  int64_t entryCount[2];
  // Run-time state, empty until registration.
  char* extentPath[2][MAX_TABLE_EXTENTS];
  std::FILE* extentFile[2][MAX_TABLE_EXTENTS];
  CompressedTableInfo* extentCompression[2][MAX_TABLE_EXTENTS];
  TablebaseCacheSlot** blockBuckets[2];  // TABLE_BUCKET_COUNT heads once registered
};

extern TableDescriptor tableDescriptors[TABLE_COUNT];

// The id of the table with this name, or 0.
int findTableByName(const char* name);
// Men on the board, kings included.
int tableMenCount(const TableDescriptor& table);
// Files of one side: 1, or for a split table (entryCount * width >> 31) + 1.
int tableExtentCount(const TableDescriptor& table, int side);

}  // namespace varnholt::tables
