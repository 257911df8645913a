/*
 * Checks the transposition table through stores and probes and by reading its entries directly.
 * Most tests run on a table small enough to predict by hand which entry a store replaces; the low
 * bits of a key choose the window and the high bits tell keys apart. The table's age ties the
 * calls together: a store or a hit stamps it on the entry, and replacement and the written count
 * depend on it. The last test resizes the shared table, which outlives it, and so restores the
 * start-up size.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "board/move.h"
#include "protocol/commandline.h"
#include "search/hashtable.h"

using namespace varnholt;
using namespace varnholt::search;

// The refused-size test asks for more than any heap holds; under AddressSanitizer the
// allocation must then fail the ordinary way instead of aborting the test.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

// Windows are four entries long and overlap: the last starts at index 15 and reaches to 18, hence
// three entries beyond 2^4.
constexpr int SMALL_LOG2 = 4;  // 16 windows, 19 entries

struct SmallTable : ::testing::Test {
  HashTable table;
  void SetUp() override {
    initHashTable(table);
    ASSERT_EQ(setHashTableSize(table, SMALL_LOG2), 0);
    resetHashTable(table);
  }
  void TearDown() override { releaseHashTable(table); }

  // A key whose window starts at index; high bits tell keys apart.
  static uint64_t keyAt(uint64_t index, uint64_t tag) { return tag << 32 | index; }
  // The check word is stored as key xor data, so another xor yields the key. The entry is read
  // directly because a probe would refresh its age.
  bool holds(int index, uint64_t key) const {
    const HashEntry& entry = table.entries[index];
    return (entry.checkWord ^ entry.data) == key;
  }
  bool isEmpty(int index) const {
    return table.entries[index].checkWord == 0 && table.entries[index].data == EMPTY_HASH_DATA;
  }
  // The age wraps at 16, as the entry's age field does. writtenThisSearch is left alone; tests
  // that need it at zero clear it themselves.
  void nextSearch() { table.age = static_cast<uint8_t>((table.age + 1) % 16); }
};

}  // namespace

TEST(Hash, DataWordFields) {
  uint64_t data = ttPackData(-29950, 0xF3, 0x80, 0xABCD, 15, BOUND_LOWER);
  EXPECT_EQ(getTtEntryValue(data), -29950);
  EXPECT_EQ(ttEntryDepth(data), 0xF3);
  EXPECT_EQ(ttEntryMoveDepth(data), 0x80);
  EXPECT_EQ(getTtEntryMove(data), 0xABCD);
  EXPECT_EQ(getTtEntryAge(data), 15);
  EXPECT_EQ(ttEntryBound(data), BOUND_LOWER);
  EXPECT_EQ(EMPTY_HASH_DATA, ttPackData(30000, 0x80, 0x80, NO_MOVE, 0, BOUND_UPPER));
}

TEST_F(SmallTable, ResetEmptiesEveryEntry) {
  EXPECT_EQ(table.entryCount, 19u);
  EXPECT_EQ(table.mask, 15u);
  EXPECT_EQ(table.sizeLog2, SMALL_LOG2);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(table.entries) % 16, 0u);
  // Entry, count and age are made dirty first; after SetUp alone the checks would hold without the
  // reset.
  storeHashEntry(table, keyAt(3, 1), 10, 5, NO_MOVE, BOUND_EXACT);
  nextSearch();
  resetHashTable(table);
  EXPECT_EQ(table.age, 0);
  EXPECT_EQ(table.writtenThisSearch, 0u);
  for (int i = 0; i < 19; ++i) EXPECT_TRUE(isEmpty(i)) << i;
}

TEST_F(SmallTable, StoreAndProbe) {
  uint64_t key = keyAt(7, 0x1234);
  uint64_t data = 0;
  EXPECT_EQ(probeHashTable(table, key, &data), nullptr);
  Move move = board::packMoveWithValue(E2, E4, 0, 77);  // the value half is not stored
  storeHashEntry(table, key, -123, 9, move, BOUND_UPPER);
  ASSERT_EQ(probeHashTable(table, key, &data), &table.entries[7]);  // the entry itself
  EXPECT_EQ(data, ttPackData(-123, 9, 9, board::packMove(E2, E4, 0), 0, BOUND_UPPER));
  EXPECT_TRUE(holds(7, key));
  EXPECT_EQ(probeHashTable(table, keyAt(7, 0x1235), &data), nullptr);

  // A store without a move keeps the known one and its depth.
  storeHashEntry(table, key, 50, 12, NO_MOVE, BOUND_EXACT);
  ASSERT_NE(probeHashTable(table, key, &data), nullptr);
  EXPECT_EQ(data, ttPackData(50, 12, 9, board::packMove(E2, E4, 0), 0, BOUND_EXACT));
  // A new key without a move.
  storeHashEntry(table, keyAt(8, 1), 1, 4, NO_MOVE, BOUND_LOWER);
  ASSERT_NE(probeHashTable(table, keyAt(8, 1), &data), nullptr);
  EXPECT_EQ(ttEntryMoveDepth(data), NO_MOVE_DEPTH);
  EXPECT_EQ(getTtEntryMove(data), static_cast<int>(NO_MOVE));
}

TEST_F(SmallTable, WithinOneSearchANewKeyTakesTheFirstEntry) {
  // The table's age is 0, like that of an empty entry, so the free neighbours count as belonging
  // to this search and are not preferred. Each new key overwrites the one before it in entry 2,
  // though 3 to 5 stay free.
  for (uint64_t tag = 1; tag <= 6; ++tag) {
    storeHashEntry(table, keyAt(2, tag), static_cast<int>(tag), static_cast<int>(tag), NO_MOVE, BOUND_EXACT);
    EXPECT_TRUE(holds(2, keyAt(2, tag)));
    for (int i = 3; i < 6; ++i) EXPECT_TRUE(isEmpty(i));
  }
  // Only the first store found an empty entry.
  EXPECT_EQ(table.writtenThisSearch, 1u);
}

// The expected slots follow from a score of 256 x age distance - depth, where the highest score
// above 0 wins, the first among equals, and the first entry if there is none. An empty entry has
// age 0 and depth 128: at table age 1 it scores 256 - 128 = 128. An entry of age 0 and depth 250
// scores 3 x 256 - 250 = 518 at table age 3.
TEST_F(SmallTable, OlderEntriesGoFirstThenShallowerOnes) {
  struct Slot {
    int age, depth;  // age -1: empty
  };
  const struct {
    Slot window[4];
    int tableAge, replaced;
  } cases[] = {
      {{{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}}, 0, 0},
      {{{0, 3}, {-1, 0}, {-1, 0}, {-1, 0}}, 1, 0},        // 253 beats an empty entry's 128
      {{{0, 200}, {-1, 0}, {-1, 0}, {-1, 0}}, 1, 1},      // 56 loses to 128
      {{{1, 10}, {1, 5}, {1, 7}, {1, 5}}, 2, 1},          // equal ages: the first shallowest
      {{{2, 5}, {0, 250}, {1, 5}, {2, 1}}, 3, 1},         // 251, 518, 507, 255
      {{{3, 1}, {3, 0}, {3, 9}, {3, 2}}, 3, 0},           // same search: no score above 0
      {{{0, 10}, {15, 10}, {0, 20}, {-1, 0}}, 0, 1},      // the age distance wraps at 16
      {{{4, 255}, {4, 254}, {5, 0}, {5, 0}}, 5, 1},       // depth bytes read unsigned
  };
  for (const auto& c : cases) {
    resetHashTable(table);
    for (int k = 0; k < 4; ++k) {
      if (c.window[k].age < 0) continue;
      uint64_t data = ttPackData(0, c.window[k].depth, NO_MOVE_DEPTH, NO_MOVE, c.window[k].age, BOUND_EXACT);
      // Written directly, since a store would choose the slot itself. The check word must be key
      // xor data, or the entry would not read back as its key.
      table.entries[8 + k] = HashEntry{keyAt(8, 100 + k) ^ data, data};
    }
    table.age = static_cast<uint8_t>(c.tableAge);
    uint64_t key = keyAt(8, 1);
    storeHashEntry(table, key, 0, 4, NO_MOVE, BOUND_EXACT);
    SCOPED_TRACE(&c - cases);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(holds(8 + k, key), k == c.replaced) << k;
      if (k != c.replaced && c.window[k].age >= 0) {
        EXPECT_TRUE(holds(8 + k, keyAt(8, 100 + k))) << k;
      }
    }
  }
}

TEST_F(SmallTable, WrittenThisSearchCountsNewAndStaleEntriesOnly) {
  // An empty entry carries age 0, the same as the table here, so a comparison of ages alone would
  // not count this store.
  storeHashEntry(table, keyAt(1, 1), 0, 5, NO_MOVE, BOUND_EXACT);  // empty entry
  EXPECT_EQ(table.writtenThisSearch, 1u);
  storeHashEntry(table, keyAt(1, 1), 1, 6, NO_MOVE, BOUND_EXACT);  // same key, same search
  storeHashEntry(table, keyAt(1, 2), 1, 6, NO_MOVE, BOUND_EXACT);  // other key, same search
  EXPECT_EQ(table.writtenThisSearch, 1u);
  nextSearch();
  table.writtenThisSearch = 0;
  storeHashEntry(table, keyAt(1, 2), 2, 6, NO_MOVE, BOUND_EXACT);  // same key, earlier search
  EXPECT_EQ(table.writtenThisSearch, 1u);
  storeHashEntry(table, keyAt(9, 1), 2, 6, NO_MOVE, BOUND_EXACT);  // empty again
  EXPECT_EQ(table.writtenThisSearch, 2u);
}

TEST_F(SmallTable, ProbeRefreshesTheAgeOfAHit) {
  uint64_t key = keyAt(4, 9);
  storeHashEntry(table, key, 300, 8, board::packMove(G1, F3, 0), BOUND_LOWER);
  nextSearch();
  nextSearch();
  table.writtenThisSearch = 0;
  uint64_t data = 0;
  ASSERT_NE(probeHashTable(table, key, &data), nullptr);
  EXPECT_EQ(data, ttPackData(300, 8, 8, board::packMove(G1, F3, 0), 2, BOUND_LOWER));
  EXPECT_EQ(table.entries[4].data, data);
  // The new age changes the data word, so the probe has to rewrite the check word as well, or the
  // key would no longer read back.
  EXPECT_TRUE(holds(4, key));
  EXPECT_EQ(table.writtenThisSearch, 0u);
}

TEST_F(SmallTable, LastWindowUsesTheThreeExtraEntries) {
  uint64_t index = table.mask;
  // Fill the window with one search each, so that each new key takes the next empty entry.
  for (uint64_t tag = 1; tag <= 4; ++tag) {
    // Depth 200 keeps filled entries behind empty ones, which count as depth 128. In the fourth
    // search the first entry scores 3 x 256 - 200 = 568 and the empty one 3 x 256 - 128 = 640, so
    // the key goes to index 18.
    storeHashEntry(table, keyAt(index, tag), static_cast<int>(tag), 200, NO_MOVE, BOUND_EXACT);
    nextSearch();
  }
  for (uint64_t tag = 1; tag <= 4; ++tag) {
    EXPECT_TRUE(holds(static_cast<int>(index + tag - 1), keyAt(index, tag)));
    uint64_t data = 0;
    ASSERT_NE(probeHashTable(table, keyAt(index, tag), &data), nullptr);
    EXPECT_EQ(getTtEntryValue(data), static_cast<int>(tag));
  }
  for (uint64_t i = 0; i < index; ++i) EXPECT_TRUE(isEmpty(static_cast<int>(i)));
}

TEST_F(SmallTable, TornEntryFailsTheKeyCheck) {
  uint64_t key = keyAt(6, 3);
  storeHashEntry(table, key, 10, 5, NO_MOVE, BOUND_EXACT);
  uint64_t oldCheck = table.entries[6].checkWord;
  storeHashEntry(table, key, 20, 7, NO_MOVE, BOUND_EXACT);
  table.entries[6].checkWord = oldCheck;  // the check word of one store, the data of another
  // The old check word xor the new data differs from the key, so the mixed entry reads as a miss
  // and neither value is returned.
  uint64_t data = 0;
  EXPECT_EQ(probeHashTable(table, key, &data), nullptr);
}

TEST_F(SmallTable, RefusedSizeKeepsTheOldTable) {
  uint64_t key = keyAt(11, 5);
  storeHashEntry(table, key, 42, 6, NO_MOVE, BOUND_EXACT);
  HashEntry* entries = table.entries;
  // 2^56 + 3 entries are more than any heap, and on i386 (as 2^27 + 3 already are) more
  // than the address space.
  int refused[] = {56, 60, sizeof(void*) == 4 ? 27 : 56};
  // At 16 bytes an entry, 2^60 + 3 entries come to 2^64 + 48 bytes, which wraps to a mere 48 in
  // 64-bit arithmetic, so the size must be refused before such a product is used. The old table
  // has to stay allocated until the new one is certain.
  for (int sizeLog2 : refused) {
    EXPECT_EQ(setHashTableSize(table, sizeLog2), -1);
    EXPECT_EQ(table.entries, entries);
    EXPECT_EQ(table.entryCount, 19u);
    EXPECT_EQ(table.mask, 15u);
    EXPECT_EQ(table.sizeLog2, SMALL_LOG2);
  }
  uint64_t data = 0;
  ASSERT_NE(probeHashTable(table, key, &data), nullptr);
  EXPECT_EQ(getTtEntryValue(data), 42);
}

TEST(Hash, MateScoresRelativeToTheNode) {
  const struct {
    int value, ply, toHash;
  } cases[] = {{29900, 5, 29905}, {-29900, 5, -29905}, {29899, 5, 29899}, {-29899, 5, -29899},
               {29990, 7, 29997}, {-29995, 3, -29998}, {0, 9, 0},         {150, 0, 150}};
  for (const auto& c : cases) {
    EXPECT_EQ(scoreToHash(c.value, c.ply), c.toHash) << c.value;
    EXPECT_EQ(scoreFromHash(c.toHash, c.ply), c.value) << c.value;
  }
  // Values that scoreToHash leaves alone are passed over, which includes every value at ply 0. A
  // shifted one must come back: 29990 at ply 13 is stored as 30003 and read as 29990.
  for (int value = -30000; value <= 30000; ++value) {
    for (int ply = 0; ply < 66; ply += 13) {
      if (scoreToHash(value, ply) != value) {
        EXPECT_EQ(scoreFromHash(scoreToHash(value, ply), ply), value);
      }
    }
  }
}

// One megabyte holds 2^16 entries of 16 bytes, so the result is 16 plus the logarithm rounded
// down: 100 MB gives 16 + 6 = 22, a table of 64 MB. Zero megabytes gives 0.
TEST(Hash, SizeRuleForMegabytes) {
  const std::pair<uint32_t, int> cases[] = {{0, 0},       {1, 16},    {2, 17},  {3, 17},         {8, 19},
                                            {16, 20},     {100, 22},  {1023, 25}, {1024, 26},    {2048, 27},
                                            {4096, 28},   {UINT32_MAX, 47}};
  for (const auto& [megabytes, sizeLog2] : cases) EXPECT_EQ(hashSizeLog2ForMb(megabytes), sizeLog2) << megabytes;
}

TEST(Hash, SharedTableResizeAndReset) {
  EXPECT_EQ(sharedHashTable.sizeLog2, 18);  // start-up size, 4 MB
  EXPECT_EQ(sharedHashTable.entryCount, (1u << 18) + 3);
  EXPECT_EQ(defaultHashTable.entryCount, (1u << 14) + 3);
  EXPECT_EQ(defaultHashTable.mask, (1u << 14) - 1);

  // Gives the resize something to lose: afterwards the key must be missing and the written count
  // back at 0.
  storeHashEntry(sharedHashTable, 12345, 1, 1, NO_MOVE, BOUND_EXACT);
  ASSERT_EQ(setHashSizeMb(8), 0);
  EXPECT_EQ(sharedHashTable.sizeLog2, 19);
  EXPECT_EQ(sharedHashTable.entryCount, (1u << 19) + 3);
  EXPECT_EQ(sharedHashTable.mask, (1u << 19) - 1);
  EXPECT_EQ(sharedHashTable.writtenThisSearch, 0u);
  uint64_t data = 0;
  EXPECT_EQ(probeHashTable(sharedHashTable, 12345, &data), nullptr);
  EXPECT_EQ(sharedHashTable.entries[sharedHashTable.entryCount - 1].data, EMPTY_HASH_DATA);

  ASSERT_EQ(setHashSizeMb(4), 0);  // back to the start-up size for the other tests
  EXPECT_EQ(sharedHashTable.sizeLog2, 18);
}
