// The block cache: recently read 8192-byte blocks of every table side in one
// allocation, one LRU list over all slots and 32 buckets per registered side. Sized by
// allocateTablebaseCache (registration and "NalimovCache", while no search runs); read
// by readTableByte under tablebaseLock.
#pragma once

#include <cstdint>

#include "tables/tablestate.h"

namespace varnholt::tables {

// The bytes a decoder may write past a block's end, kept spare in every data area.
constexpr uint32_t CACHE_DATA_SPARE = 36;
constexpr uint32_t CACHE_DATA_SIZE = TABLE_BLOCK_SIZE + CACHE_DATA_SPARE;

struct TablebaseCacheSlot {
  int32_t table;
  int16_t side;
  uint16_t validBytes;  // bytes of data that were read; the rest gives no value
  uint32_t block;
  TablebaseCacheSlot* lruNext;  // older; in the free list, the next free slot
  TablebaseCacheSlot* lruPrev;  // newer
  TablebaseCacheSlot* bucketNext;
  TablebaseCacheSlot* bucketPrev;
  uint8_t* data;
};

// Each slot is charged its record and its data area.
constexpr uint64_t CACHE_SLOT_CHARGE = sizeof(TablebaseCacheSlot) + CACHE_DATA_SIZE;

// Slots of the cache now (0: every read gives TABLE_VALUE_NONE).
uint64_t tablebaseCacheSlotCount();
// Blocks read from files or decoded since the start, for tests and measurements.
uint64_t tablebaseCacheMisses();

// Lays the memory out as slots (bytes / CACHE_SLOT_CHARGE of them) and empties the
// cache. Returns false when the size holds no slot.
bool setTablebaseCacheSize(uint8_t* memory, uint64_t bytes);
// Empties the cache: every slot free, every bucket of every registered side empty.
void initTableCache();

// The signed byte at offset 0..8191 of a block of a table side (side 0 for both sides
// of a symmetric table), or TABLE_VALUE_NONE. An extent that cannot be read is
// forgotten.
int readTableByte(int id, int side, uint32_t block, uint32_t offset);

}  // namespace varnholt::tables
