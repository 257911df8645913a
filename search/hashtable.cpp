#include "search/hashtable.h"

#include <pthread.h>

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <new>
#include <thread>
#include <type_traits>

#include "board/largepages.h"
#include "board/move.h"
#include "protocol/log.h"

namespace varnholt::search {

// Entries must keep their 16-byte alignment so that both words are lock-free atomics in
// the i386 build as well; the tables live until the process ends, even past exit.
static_assert(sizeof(HashEntry) == 16 && alignof(HashEntry) == 16);
static_assert(std::atomic_ref<uint64_t>::is_always_lock_free);
static_assert(std::is_trivially_destructible_v<HashTable>);

HashTable sharedHashTable;
HashTable defaultHashTable;

namespace {

constexpr int MAX_SIZE_LOG2 = 56;
constexpr int DEFAULT_TABLE_SIZE_LOG2 = 14;

uint8_t loadAge(const HashTable& table) {
  return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(table.age)).load(std::memory_order_relaxed);
}

// Several threads count without a lock; a lost update only makes "hashfull" approximate.
void countWrittenEntry(HashTable& table) {
  std::atomic_ref<uint64_t> written(table.writtenThisSearch);
  written.store(written.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void writeEntry(HashEntry& entry, uint64_t key, uint64_t data) {
  storeWord(entry.checkWord, key ^ data);
  storeWord(entry.data, data);
}

// A large table is cleared by several threads: most of the time goes into faulting in
// the fresh pages of a new array, which the kernel serves in parallel (a 4 GB table
// takes seconds on one thread).
constexpr uint64_t CLEAR_ENTRIES_PER_THREAD = uint64_t{1} << 22;  // 64 MB
constexpr unsigned MAX_CLEAR_THREADS = 8;

struct EntryRange {
  HashEntry* begin;
  HashEntry* end;
};

void clearEntries(const EntryRange& range) {
  for (HashEntry* entry = range.begin; entry != range.end; ++entry) {
    storeWord(entry->checkWord, 0);
    storeWord(entry->data, EMPTY_HASH_DATA);
  }
}

void* runClearEntries(void* range) {
  clearEntries(*static_cast<const EntryRange*>(range));
  return nullptr;
}

// A part whose thread cannot be started is cleared by the caller.
void clearAllEntries(HashEntry* entries, uint64_t count) {
  uint64_t threads = std::clamp<uint64_t>(count / CLEAR_ENTRIES_PER_THREAD, 1,
                                          std::clamp(std::thread::hardware_concurrency(), 1u, MAX_CLEAR_THREADS));
  EntryRange ranges[MAX_CLEAR_THREADS];
  const size_t share = static_cast<size_t>(count / threads);
  for (uint64_t i = 0; i < threads; ++i) {
    ranges[i].begin = entries + i * share;
    ranges[i].end = i + 1 == threads ? entries + count : ranges[i].begin + share;
  }
  pthread_t helpers[MAX_CLEAR_THREADS];
  bool started[MAX_CLEAR_THREADS] = {};
  for (uint64_t i = 1; i < threads; ++i)
    started[i] = pthread_create(&helpers[i], nullptr, runClearEntries, &ranges[i]) == 0;
  clearEntries(ranges[0]);
  for (uint64_t i = 1; i < threads; ++i) {
    if (started[i]) pthread_join(helpers[i], nullptr);
    else clearEntries(ranges[i]);
  }
}

// A table of at least one large page starts on one, so that all of it can be held in
// large pages.
std::align_val_t entryAlignment(uint64_t entryCount) {
  return std::align_val_t{entryCount * sizeof(HashEntry) >= board::LARGE_PAGE_BYTES ? board::LARGE_PAGE_BYTES
                                                                                   : alignof(HashEntry)};
}

HashEntry* allocateEntries(uint64_t entryCount) {
  const size_t bytes = static_cast<size_t>(entryCount) * sizeof(HashEntry);
  void* memory = ::operator new[](bytes, entryAlignment(entryCount), std::nothrow);
  if (memory == nullptr) return nullptr;
  board::adviseLargePages(memory, bytes);
  return static_cast<HashEntry*>(memory);
}

void freeEntries(HashEntry* entries, uint64_t entryCount) {
  if (entries != nullptr) ::operator delete[](entries, entryAlignment(entryCount));
}

}  // namespace

void initHashTable(HashTable& table) {
  table.entries = nullptr;
  table.entryCount = 0;
  table.writtenThisSearch = 0;
}

void releaseHashTable(HashTable& table) {
  freeEntries(table.entries, table.entryCount);
  initHashTable(table);
}

int hashSizeLog2ForMb(uint32_t megabytes) {
  if (megabytes == 0) return 0;
  int log2 = 0;
  while (megabytes >>= 1) ++log2;
  return log2 + 16;
}

int setHashTableSize(HashTable& table, int sizeLog2) {
  if (sizeLog2 > MAX_SIZE_LOG2) sizeLog2 = MAX_SIZE_LOG2;
  if (sizeLog2 < 0) sizeLog2 = 0;
  // Its pages are in memory already: a fresh array would have to fault them in again.
  if (table.entries != nullptr && table.sizeLog2 == sizeLog2) return 0;
  uint64_t entryCount = (uint64_t{1} << sizeLog2) + 3;
  // Computed in 64 bits, so a 32-bit process refuses what it cannot address instead of
  // allocating a wrapped-around size.
  HashEntry* entries = nullptr;
  if (entryCount <= static_cast<uint64_t>(PTRDIFF_MAX) / sizeof(HashEntry)) {
    entries = allocateEntries(entryCount);
  }
  if (entries == nullptr) {
    protocol::printOrLog("### Not enough memory for a hash table of %" PRIu64 " entries. ###\n", entryCount);
    return -1;
  }
  freeEntries(table.entries, table.entryCount);
  table.entries = entries;
  table.entryCount = entryCount;
  table.mask = (uint64_t{1} << sizeLog2) - 1;
  table.sizeLog2 = sizeLog2;
  return 0;
}

void resetHashTable(HashTable& table) {
  clearAllEntries(table.entries, table.entryCount);
  std::atomic_ref<uint8_t>(table.age).store(0, std::memory_order_relaxed);
  std::atomic_ref<uint64_t>(table.writtenThisSearch).store(0, std::memory_order_relaxed);
}

void prepareHashTable(HashTable& table, int sizeLog2) {
  initHashTable(table);
  if (setHashTableSize(table, sizeLog2) != 0) protocol::exitOutOfMemory();
  resetHashTable(table);
}

void initDefaultHashTable() { prepareHashTable(defaultHashTable, DEFAULT_TABLE_SIZE_LOG2); }

int setHashSizeMb(uint32_t megabytes) {
  int result = setHashTableSize(sharedHashTable, hashSizeLog2ForMb(megabytes));
  resetHashTable(sharedHashTable);
  return result;
}

HashEntry* probeHashTable(HashTable& table, uint64_t key, uint64_t* data) {
  HashEntry* window = table.entries + (key & table.mask);
  for (int k = 0; k < 4; ++k) {
    uint64_t entryData = loadWord(window[k].data);
    if ((loadWord(window[k].checkWord) ^ entryData) != key) continue;
    int age = loadAge(table);
    if (getTtEntryAge(entryData) != age) {
      entryData = (entryData & ~(uint64_t{0xFF} << 48)) | static_cast<uint64_t>(age) << 48;
      writeEntry(window[k], key, entryData);
    }
    *data = entryData;
    return &window[k];
  }
  return nullptr;
}

void storeHashEntry(HashTable& table, uint64_t key, int value, int depth, Move move, int bound) {
  HashEntry* window = table.entries + (key & table.mask);
  int age = loadAge(table);
  int depthByte = depth & 0xFF;
  int newMove = static_cast<int>(board::withoutMoveValue(move));
  bool hasMove = newMove != static_cast<int>(NO_MOVE);
  int moveDepth = hasMove ? depthByte : NO_MOVE_DEPTH;

  int target = 0;
  int bestScore = 0;
  uint64_t checkWords[4], dataWords[4];
  for (int k = 0; k < 4; ++k) {
    uint64_t entryData = dataWords[k] = loadWord(window[k].data);
    if (((checkWords[k] = loadWord(window[k].checkWord)) ^ entryData) == key) {
      // Same position: a store without a move never forgets the known one.
      if (getTtEntryAge(entryData) != age) countWrittenEntry(table);
      if (!hasMove) {
        newMove = getTtEntryMove(entryData);
        moveDepth = ttEntryMoveDepth(entryData);
      }
      writeEntry(window[k], key, ttPackData(value, depthByte, moveDepth, newMove, age, bound));
      return;
    }
    // Older entries go first, and among equal ages the shallower one.
    int score = ((age - getTtEntryAge(entryData)) & 15) * 256 - ttEntryDepth(entryData);
    if (score > bestScore) {
      bestScore = score;
      target = k;
    }
  }
  if (checkWords[target] == 0 || getTtEntryAge(dataWords[target]) != age) countWrittenEntry(table);
  writeEntry(window[target], key, ttPackData(value, depthByte, moveDepth, newMove, age, bound));
}

}  // namespace varnholt::search
