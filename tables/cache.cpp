/*
 * Serves single bytes of the endgame tables from a fixed pool of block buffers, going to disk only
 * when no slot holds the block. readTableByte searches a hash bucket kept in the table's
 * descriptor; on a miss it takes a slot, loads the block raw or through the decoder, and links the
 * slot in. A loaded slot sits in two lists, the recency list and its bucket, while an unused one
 * sits in the free list alone. A size must be set before lookups can succeed, since with no slots
 * they return TABLE_VALUE_NONE.
 */
#include "tables/cache.h"

#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <limits>
#include <new>

#include "protocol/log.h"
#include "tables/tablebase.h"

namespace varnholt::tables {

namespace {

constexpr uint64_t BYTES_PER_MEGABYTE = uint64_t{1} << 20;
constexpr int BLOCKS_PER_EXTENT_BITS = 18;  // 2^18 blocks of 8192 bytes = 2^31 bytes
// Selects a bucket correctly only while TABLE_BUCKET_COUNT is a power of two.
constexpr uint32_t BUCKET_MASK = TABLE_BUCKET_COUNT - 1;

struct TablebaseCache {
  // Owns the buffer only when allocateTablebaseCache made it; slots points into whichever buffer
  // setTablebaseCacheSize was given.
  std::unique_ptr<uint8_t[]> memory;
  uint64_t slotCount;
  TablebaseCacheSlot* slots;
  TablebaseCacheSlot* mostRecent;
  TablebaseCacheSlot* leastRecent;
  // Singly linked through lruNext, which is free for this because an unused slot is not in the
  // recency list.
  TablebaseCacheSlot* freeList;
  uint64_t misses;
};

TablebaseCache cache;

void unlinkFromLru(TablebaseCacheSlot* slot) {
  if (slot->lruPrev != nullptr) slot->lruPrev->lruNext = slot->lruNext;
  else cache.mostRecent = slot->lruNext;
  if (slot->lruNext != nullptr) slot->lruNext->lruPrev = slot->lruPrev;
  else cache.leastRecent = slot->lruPrev;
  slot->lruNext = slot->lruPrev = nullptr;
}

void linkAtLruHead(TablebaseCacheSlot* slot) {
  slot->lruPrev = nullptr;
  slot->lruNext = cache.mostRecent;
  if (cache.mostRecent != nullptr) cache.mostRecent->lruPrev = slot;
  cache.mostRecent = slot;
  if (cache.leastRecent == nullptr) cache.leastRecent = slot;
}

TablebaseCacheSlot** bucketOf(int id, int side, uint32_t block) {
  return &tableDescriptors[id].blockBuckets[side][block & BUCKET_MASK];
}

// The bucket head is found from the slot's table, side and block, so this must run before those
// fields are overwritten for a new block.
void unlinkFromBucket(TablebaseCacheSlot* slot) {
  if (slot->bucketPrev != nullptr) slot->bucketPrev->bucketNext = slot->bucketNext;
  else *bucketOf(slot->table, slot->side, slot->block) = slot->bucketNext;
  if (slot->bucketNext != nullptr) slot->bucketNext->bucketPrev = slot->bucketPrev;
  slot->bucketNext = slot->bucketPrev = nullptr;
}

void linkAtBucketHead(TablebaseCacheSlot* slot) {
  TablebaseCacheSlot** head = bucketOf(slot->table, slot->side, slot->block);
  slot->bucketPrev = nullptr;
  slot->bucketNext = *head;
  if (*head != nullptr) (*head)->bucketPrev = slot;
  *head = slot;
}

// A free slot, or the least recently used one taken out of its lists.
TablebaseCacheSlot* takeSlot() {
  if (TablebaseCacheSlot* slot = cache.freeList) {
    cache.freeList = slot->lruNext;
    slot->lruNext = nullptr;
    return slot;
  }
  // An empty free list means that every slot is loaded and linked, so with at least one slot there
  // is a least recent one to evict.
  TablebaseCacheSlot* slot = cache.leastRecent;
  unlinkFromLru(slot);
  unlinkFromBucket(slot);
  return slot;
}

void returnToFreeList(TablebaseCacheSlot* slot) {
  slot->lruPrev = slot->bucketNext = slot->bucketPrev = nullptr;
  slot->lruNext = cache.freeList;
  cache.freeList = slot;
}

// The extent's stream, opened on first use; when descriptors run out, every table file
// is closed and the open tried once more.
std::FILE* extentStream(TableDescriptor& table, int side, int extent) {
  if (table.extentFile[side][extent] != nullptr) return table.extentFile[side][extent];
  const char* path = table.extentPath[side][extent];
  if (path == nullptr) return nullptr;
  std::FILE* stream = openTableFile(path);
  if (stream == nullptr) {
    closeAllTableFiles();
    stream = openTableFile(path);
  }
  table.extentFile[side][extent] = stream;
  return stream;
}

// Fills the slot's data with the block; returns the bytes read or -1.
int32_t loadBlock(TableDescriptor& table, int side, int extent, uint32_t blockInExtent, uint8_t* data) {
  std::FILE* stream = extentStream(table, side, extent);
  if (stream == nullptr) return -1;
  if (const CompressedTableInfo* info = table.extentCompression[side][extent]) {
    // The decoder writes straight into the slot's data, so no copy follows. The whole block is
    // decoded at once, and expectedSize becomes the slot's valid length.
    if (!tableDecoder || initDecoderState(tableDecoder.get(), data, TABLE_BLOCK_SIZE) != 0 ||
        readCompressedBlock(tableDecoder.get(), *info, stream, blockInExtent) != 0 ||
        decodeBlock(tableDecoder.get(), *info, tableDecoder->expectedSize) != 0)
      return -1;
    return tableDecoder->expectedSize;
  }
  if (!seekTableFile(stream, uint64_t{blockInExtent} * TABLE_BLOCK_SIZE)) return -1;
  size_t count = readTableFile(stream, data, TABLE_BLOCK_SIZE);
  // Short only at the end of the file; what follows holds no value.
  if (count < TABLE_BLOCK_SIZE && std::ferror(stream)) {
    // The stream stays open and its error flag is sticky; left set, it would make a later short
    // read at the end of the file look like a failure.
    std::clearerr(stream);
    return -1;
  }
  return static_cast<int32_t>(count);
}

// More cache than the machine's memory is refused before it is asked for.
uint64_t physicalMemoryBytes() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  // When the system does not report its memory, the limit is lifted and the allocation itself
  // decides.
  if (pages <= 0 || pageSize <= 0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

int signedByteAt(const TablebaseCacheSlot* slot, uint32_t offset) {
  // A short last block leaves old bytes behind its end: with 100 valid bytes, offset 99 is read
  // but offset 100 gives TABLE_VALUE_NONE.
  if (offset >= slot->validBytes) return TABLE_VALUE_NONE;
  return static_cast<int8_t>(slot->data[offset]);
}

}  // namespace

uint64_t tablebaseCacheSlotCount() { return cache.slotCount; }
uint64_t tablebaseCacheMisses() { return cache.misses; }

int allocateTablebaseCache(int32_t megabytes) {
  // The old buffer goes first, so the two never exist together. A zero slot count then keeps
  // lookups away from the freed records if the new allocation fails.
  cache.memory.reset();
  cache.slotCount = 0;
  // The size in 64 bits in both builds, so no size wraps around to a small one.
  uint64_t bytes = uint64_t{static_cast<uint32_t>(megabytes)} * BYTES_PER_MEGABYTE;
  uint8_t* memory = nullptr;
  // Both limits are tested before the cast to size_t, which could otherwise cut the size on a
  // 32-bit build. Zero megabytes passes here and ends as -2, because no slot fits.
  if (bytes <= std::numeric_limits<size_t>::max() && bytes <= physicalMemoryBytes())
    memory = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)];
  if (memory == nullptr) {
    protocol::printOrLog("### Could not allocate tablebase cache (%" PRIu64 " bytes). ###\n", bytes);
    closeAllTableFiles();
    return -1;
  }
  cache.memory.reset(memory);
  if (!setTablebaseCacheSize(memory, bytes)) {
    protocol::printOrLog("### Could not set tablebase cache size (%" PRIu64 " bytes). ###\n", bytes);
    cache.memory.reset();
    return -2;
  }
  return 0;
}

bool setTablebaseCacheSize(uint8_t* memory, uint64_t bytes) {
  closeAllTableFiles();
  cache.mostRecent = nullptr;
  // The layout built by initTableCache fits only if one charge covers a record plus its data area;
  // a remainder smaller than a charge stays unused.
  cache.slotCount = bytes / CACHE_SLOT_CHARGE;
  if (cache.slotCount == 0) return false;
  cache.slots = reinterpret_cast<TablebaseCacheSlot*>(memory);
  initTableCache();
  return true;
}

// Empties the cache but keeps its buffer and slot count; the miss counter runs on.
void initTableCache() {
  if (cache.slotCount == 0) return;
  closeAllTableFiles();
  // The records first, then the data areas: slot i owns area i.
  uint8_t* dataAreas = reinterpret_cast<uint8_t*>(cache.slots + cache.slotCount);
  for (uint64_t i = 0; i < cache.slotCount; ++i) {
    TablebaseCacheSlot* slot = new (cache.slots + i) TablebaseCacheSlot{};
    slot->data = dataAreas + i * CACHE_DATA_SIZE;
    slot->lruNext = i + 1 < cache.slotCount ? cache.slots + i + 1 : nullptr;
  }
  cache.freeList = cache.slots;
  cache.mostRecent = cache.leastRecent = nullptr;
  // The bucket heads live in the descriptors, outside the buffer, and would still point at records
  // that have just been rebuilt as free.
  for (TableDescriptor& table : tableDescriptors)
    for (TablebaseCacheSlot** buckets : table.blockBuckets)
      if (buckets != nullptr) std::fill_n(buckets, TABLE_BUCKET_COUNT, nullptr);
}

int readTableByte(int id, int side, uint32_t block, uint32_t offset) {
  TableDescriptor& table = tableDescriptors[id];
  if (cache.slotCount == 0 || table.blockBuckets[side] == nullptr) return TABLE_VALUE_NONE;
  TablebaseCacheSlot** head = bucketOf(id, side, block);
  for (TablebaseCacheSlot* slot = *head; slot != nullptr; slot = slot->bucketNext) {
    if (slot->block != block) continue;
    // A hit moves the slot to the front of both lists: the recency list so that it is evicted
    // last, the bucket so that a repeated lookup finds it at once.
    if (slot != cache.mostRecent) {
      unlinkFromLru(slot);
      linkAtLruHead(slot);
    }
    if (slot != *head) {
      unlinkFromBucket(slot);
      linkAtBucketHead(slot);
    }
    return signedByteAt(slot, offset);
  }

  ++cache.misses;
  // The slot is taken before the load, so a failed load may already have evicted another block.
  TablebaseCacheSlot* slot = takeSlot();
  // Set after takeSlot, which needs the old identity to unlink, and before linkAtBucketHead, which
  // picks the bucket from the new one.
  slot->table = id;
  slot->side = static_cast<int16_t>(side);
  slot->block = block;
  const bool split = (table.flags & TABLE_SPLIT) != 0;
  // In a split table block 262147 is block 3 of extent 1, as 262147 = 2^18 + 3; an unsplit table
  // keeps its block number in extent 0.
  int extent = split ? static_cast<int>(block >> BLOCKS_PER_EXTENT_BITS) : 0;
  uint32_t blockInExtent = split ? block & ((1u << BLOCKS_PER_EXTENT_BITS) - 1) : block;
  int32_t loaded = extent < MAX_TABLE_EXTENTS ? loadBlock(table, side, extent, blockInExtent, slot->data) : -1;
  if (loaded < 0) {
    // An extent beyond the arrays was never loaded and must not be used as an index here either.
    if (extent < MAX_TABLE_EXTENTS) forgetTableExtent(id, side, extent);
    returnToFreeList(slot);
    return TABLE_VALUE_NONE;
  }
  slot->validBytes = static_cast<uint16_t>(loaded);
  // Linked only once the data is complete, so a lookup cannot find a slot whose load failed.
  linkAtLruHead(slot);
  linkAtBucketHead(slot);
  return signedByteAt(slot, offset);
}

}  // namespace varnholt::tables
