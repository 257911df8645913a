// The transposition table: 2^n + 3 entries of a check word (key XOR data) and a data
// word, read and written without locks by every search thread. sharedHashTable serves
// the search threads, defaultHashTable every context set up outside them.
// initCoordinationModule and initDefaultHashTable prepare them at start-up; only the
// protocol resizes the shared table, and only while no search runs.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/types.h"

namespace varnholt {

struct alignas(16) HashEntry {
  uint64_t checkWord;  // key XOR data
  uint64_t data;
};

struct HashTable {
  HashEntry* entries;
  uint64_t entryCount;  // 2^sizeLog2 + 3
  alignas(8) uint64_t writtenThisSearch;
  uint64_t mask;  // 2^sizeLog2 - 1
  int32_t sizeLog2;
  uint8_t age;  // 0..15
};

}  // namespace varnholt

namespace varnholt::search {

constexpr int BOUND_UPPER = 0;
constexpr int BOUND_EXACT = 1;
constexpr int BOUND_LOWER = 2;
constexpr int NO_MOVE_DEPTH = 0x80;  // moveDepth of an entry without a move

extern HashTable sharedHashTable;
extern HashTable defaultHashTable;

// Data-word layout: value 0-15, depth 16-23, moveDepth 24-31, move 32-47, age 48-55, bound 56-63.
constexpr inline uint64_t ttPackData(int value, int depth, int moveDepth, int move, int age, int bound) {
  return static_cast<uint64_t>(static_cast<uint16_t>(value)) | static_cast<uint64_t>(depth & 0xFF) << 16 |
         static_cast<uint64_t>(moveDepth & 0xFF) << 24 | static_cast<uint64_t>(move & 0xFFFF) << 32 |
         static_cast<uint64_t>(age & 0xFF) << 48 | static_cast<uint64_t>(bound & 0xFF) << 56;
}
constexpr inline int getTtEntryValue(uint64_t data) { return static_cast<int16_t>(data & 0xFFFF); }
constexpr inline int ttEntryDepth(uint64_t data) { return static_cast<int>((data >> 16) & 0xFF); }
// Readers take the depth byte as signed.
constexpr inline int ttEntrySignedDepth(uint64_t data) { return static_cast<int8_t>(ttEntryDepth(data)); }
// The node search's depth unit: a depth of d half plies is stored as the byte d/2 + 3,
// and an entry serves a node of depth d when 2 x byte - 6 >= d. The mate search stores
// whole plies in the same byte, so it clears the table at its start, and the first node
// search after it clears the table again (threads.cpp).
constexpr inline int ttDepthByte(int depth) { return depth / 2 + 3; }
constexpr inline bool isTtEntryDeepEnough(uint64_t data, int depth) {
  return 2 * ttEntrySignedDepth(data) - 6 >= depth;
}
constexpr inline int ttEntryMoveDepth(uint64_t data) { return static_cast<int>((data >> 24) & 0xFF); }
constexpr inline int getTtEntryMove(uint64_t data) { return static_cast<int>((data >> 32) & 0xFFFF); }
constexpr inline int getTtEntryAge(uint64_t data) { return static_cast<int>((data >> 48) & 0xFF); }
constexpr inline int ttEntryBound(uint64_t data) { return static_cast<int>((data >> 56) & 0xFF); }

constexpr uint64_t EMPTY_HASH_DATA = ttPackData(30000, 0x80, 0x80, NO_MOVE, 0, BOUND_UPPER);

void initHashTable(HashTable& table);
// initHashTable, setHashTableSize and resetHashTable; a start-up table that cannot be
// allocated ends the process.
void prepareHashTable(HashTable& table, int sizeLog2);
// Allocates 2^min(n, 56) + 3 entries (undefined until reset); a table of that size
// keeps its array. Returns 0, or -1 when the heap cannot hold them; the table then
// keeps its old array.
int setHashTableSize(HashTable& table, int sizeLog2);
// Empties every entry, age 0; a large table is cleared by several threads at once.
void resetHashTable(HashTable& table);
// Frees the array of a table the caller owns and leaves it as initHashTable does.
void releaseHashTable(HashTable& table);
void initDefaultHashTable();
// Resizes the shared table to the largest power of two of megabytes not above the
// request, and resets it. Returns 0, or -1 when the old table was kept.
int setHashSizeMb(uint32_t megabytes);
// The size rule of setHashSizeMb: floor(log2(megabytes)) + 16, and 0 for 0.
int hashSizeLog2ForMb(uint32_t megabytes);

// The first window entry that holds the key, its age refreshed, with its data word in
// *data; null when none does. The node search keeps the entry to read its value again.
HashEntry* probeHashTable(HashTable& table, uint64_t key, uint64_t* data);
void storeHashEntry(HashTable& table, uint64_t key, int value, int depth, Move move, int bound);
// Asks for the key's window well before its probe, which would otherwise wait for
// memory; the four entries span two cache lines unless they start on one.
inline void prefetchHashWindow(const HashTable& table, uint64_t key) {
  const HashEntry* window = table.entries + (key & table.mask);
  __builtin_prefetch(window);
  __builtin_prefetch(window + 3);
}

constexpr inline int scoreToHash(int value, int ply) {
  return value >= MATE_THRESHOLD ? value + ply : value <= -MATE_THRESHOLD ? value - ply : value;
}
constexpr inline int scoreFromHash(int value, int ply) {
  return value >= MATE_THRESHOLD ? value - ply : value <= -MATE_THRESHOLD ? value + ply : value;
}

// Whole-word relaxed access, so a torn entry is only ever a key mismatch.
inline uint64_t loadWord(const uint64_t& word) {
  return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(word)).load(std::memory_order_relaxed);
}
inline void storeWord(uint64_t& word, uint64_t value) {
  std::atomic_ref<uint64_t>(word).store(value, std::memory_order_relaxed);
}

}  // namespace varnholt::search
