// The block cache over plain and compressed extents planted directly in the table state:
// slot counts, LRU order across buckets, short last blocks, files that vanish, the
// descriptor limit and offsets past 2 GiB.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tables/cache.h"
#include "tables/tablebase.h"
#include "tests/scratch_dir.h"
#include "tests/table_encoder.h"

namespace {

using namespace varnholt::tables;

// The value is cut to 8 bits: block 2, offset 99 gives 74 + 1089 + 5 = 1168, which is 144 modulo
// 256 and -112 as int8_t. As 37 is odd, two blocks agree at the same offset only if their numbers
// differ by a multiple of 256, so a byte from a wrong block shows.
int8_t valueAt(uint64_t block, uint32_t offset) { return static_cast<int8_t>(block * 37 + offset * 11 + 5); }

std::string blockBytes(uint64_t block, uint32_t size = TABLE_BLOCK_SIZE) {
  std::string bytes(size, '\0');
  for (uint32_t o = 0; o < size; ++o) bytes[o] = static_cast<char>(valueAt(block, o));
  return bytes;
}

// Only the last block may be short: planeImage(3, 100) is 2 * 8192 + 100 = 16484 bytes.
std::string planeImage(uint32_t blocks, uint32_t lastSize = TABLE_BLOCK_SIZE) {
  std::string image;
  for (uint32_t b = 0; b < blocks; ++b) image += blockBytes(b, b + 1 == blocks ? lastSize : TABLE_BLOCK_SIZE);
  return image;
}

// The table descriptors, the cache and the decoder are shared by the whole process, so each test
// plants what it needs and TearDown takes it away again.
class BlockCache : public ::testing::Test {
 protected:
  // The new allocation takes the cache off memory_, which is freed with the fixture after this
  // call.
  void TearDown() override {
    clearSides();
    allocateTablebaseCache(4);
    tableDecoder.reset();
  }

  // Leaves the catalogue's run-time fields as it found them: empty.
  void clearSides() {
    // Files are closed before the descriptor fields that describe them are freed.
    closeAllTableFiles();
    for (const auto& [id, side] : planted_) {
      TableDescriptor& table = tableDescriptors[id];
      for (int e = 0; e < MAX_TABLE_EXTENTS; ++e) {
        // Each field is released the way it was made: strdup with free, new with delete, new[]
        // with delete[]. A path that the cache has dropped is null by now, which free accepts.
        std::free(table.extentPath[side][e]);
        table.extentPath[side][e] = nullptr;
        delete table.extentCompression[side][e];
        table.extentCompression[side][e] = nullptr;
      }
      delete[] table.blockBuckets[side];
      table.blockBuckets[side] = nullptr;
    }
    planted_.clear();
  }

  // Plants extent files of a table side as registration would (the table's own flags
  // decide whether it is split).
  void plant(int id, int side, const std::vector<std::string>& paths) {
    TableDescriptor& table = tableDescriptors[id];
    for (size_t e = 0; e < paths.size(); ++e) table.extentPath[side][e] = strdup(paths[e].c_str());
    // The trailing parentheses zero the array, so every bucket starts empty.
    table.blockBuckets[side] = new TablebaseCacheSlot*[TABLE_BUCKET_COUNT]();
    planted_.push_back({id, side});
  }

  std::string writeTable(const std::string& name, const std::string& bytes) {
    writeWholeFile(dir_.file(name.c_str()), bytes);
    return dir_.file(name.c_str());
  }

  // A cache of exactly this many slots in the test's own memory.
  void useSlots(uint64_t slots) {
    // Replaces the memory of an earlier call, so a test should set its slots once, before its
    // first read.
    memory_.reset(new uint8_t[slots * CACHE_SLOT_CHARGE]);
    ASSERT_TRUE(setTablebaseCacheSize(memory_.get(), slots * CACHE_SLOT_CHARGE));
    ASSERT_EQ(tablebaseCacheSlotCount(), slots);
  }

  ScratchDir dir_{false};
  std::unique_ptr<uint8_t[]> memory_;
  std::vector<std::pair<int, int>> planted_;
};

TEST_F(BlockCache, SlotCountsFollowTheSizeInBothBuilds) {
  const bool wide = sizeof(void*) == 8;
  EXPECT_EQ(CACHE_SLOT_CHARGE, wide ? 8284u : 8260u);
  // The count is the size divided by the charge, rounded down: 4 MB is 4194304 bytes, and 4194304
  // / 8284 = 506.3 gives 506 slots.
  const std::pair<int, uint64_t> sizes[] = {{1, 126}, {4, wide ? 506u : 507u}, {64, wide ? 8101u : 8124u}};
  for (const auto& [megabytes, slots] : sizes) {
    EXPECT_EQ(allocateTablebaseCache(megabytes), 0);
    EXPECT_EQ(tablebaseCacheSlotCount(), slots) << megabytes << " MB";
  }
  EXPECT_EQ(allocateTablebaseCache(0), -2);
  EXPECT_EQ(tablebaseCacheSlotCount(), 0u);
  // A negative size reads as nearly 2^32 megabytes: more than any process gets.
  EXPECT_EQ(allocateTablebaseCache(-1), -1);
  EXPECT_EQ(tablebaseCacheSlotCount(), 0u);
  EXPECT_EQ(allocateTablebaseCache(1), 0);
}

TEST_F(BlockCache, OneSlotReadsTheFileForEveryOtherBlock) {
  plant(1, 0, {writeTable("one.nbw", planeImage(3))});
  useSlots(1);
  // The miss counter runs on from test to test, so only differences are compared.
  uint64_t before = tablebaseCacheMisses();
  // With a single slot, the reads of 0, 1, 0 and 2 miss, and only the repeated 0 is a hit.
  const uint32_t blocks[] = {0, 1, 0, 0, 2};
  for (uint32_t block : blocks) EXPECT_EQ(readTableByte(1, 0, block, 100), valueAt(block, 100));
  EXPECT_EQ(tablebaseCacheMisses() - before, 4u);
}

TEST_F(BlockCache, TheLeastRecentlyUsedSlotGoesFirstAcrossBuckets) {
  plant(4, 1, {writeTable("lru.nbb", planeImage(40))});
  useSlots(3);
  // Blocks 0 and 32 share a bucket; 1 and 2 have their own.
  struct Step {
    uint32_t block;
    bool miss;
  };
  // The fourth step makes 0 the newest, so block 2 pushes out 1, then 1 pushes out 32. The hit on
  // 0 saves it again, and 32 pushes out 2. Evicting in order of loading would lose block 0 at the
  // fifth step.
  const Step steps[] = {{0, true}, {1, true}, {32, true}, {0, false}, {2, true},
                        {1, true}, {0, false}, {32, true}, {2, true},  {0, false},
                        {1, true}, {32, true}};
  for (const Step& step : steps) {
    uint64_t before = tablebaseCacheMisses();
    // Offset 8191 is the last byte of a block, so a block that was loaded only in part would show.
    EXPECT_EQ(readTableByte(4, 1, step.block, 8191), valueAt(step.block, 8191));
    EXPECT_EQ(tablebaseCacheMisses() - before, step.miss ? 1u : 0u) << "block " << step.block;
  }
}

TEST_F(BlockCache, BytesPastAShortLastBlockHaveNoValue) {
  plant(2, 0, {writeTable("short.nbw", planeImage(3, 100))});
  useSlots(1);
  EXPECT_EQ(readTableByte(2, 0, 0, 5000), valueAt(0, 5000));
  // The slot held block 0: none of its bytes may answer for block 2.
  EXPECT_EQ(readTableByte(2, 0, 2, 99), valueAt(2, 99));
  EXPECT_EQ(readTableByte(2, 0, 2, 100), TABLE_VALUE_NONE);
  EXPECT_EQ(readTableByte(2, 0, 2, 5000), TABLE_VALUE_NONE);
  EXPECT_EQ(readTableByte(2, 0, 3, 0), TABLE_VALUE_NONE);
  // Reading past the end must not make the cache drop the file, unlike a file that cannot be
  // opened.
  EXPECT_NE(tableDescriptors[2].extentPath[0][0], nullptr);
}

TEST_F(BlockCache, AFileRemovedAfterRegistrationIsForgotten) {
  std::string path = writeTable("gone.nbw", planeImage(2));
  plant(3, 0, {path});
  useSlots(4);
  std::filesystem::remove(path);
  EXPECT_EQ(readTableByte(3, 0, 0, 0), TABLE_VALUE_NONE);
  EXPECT_EQ(tableDescriptors[3].extentPath[0][0], nullptr);
  EXPECT_EQ(readTableByte(3, 0, 1, 0), TABLE_VALUE_NONE);
  // A directory in its place is no table file either.
  std::filesystem::create_directory(path);
  // The failed open has cleared the path, so it is planted anew, from strdup because clearSides
  // frees it.
  tableDescriptors[3].extentPath[0][0] = strdup(path.c_str());
  EXPECT_EQ(readTableByte(3, 0, 0, 0), TABLE_VALUE_NONE);
}

TEST_F(BlockCache, FilesAreReopenedWhenDescriptorsRunOut) {
  constexpr int SIDES = 12;
  for (int id = 1; id <= SIDES; ++id) plant(id, 0, {writeTable(std::to_string(id).append(".nbw"), planeImage(2))});
  useSlots(64);
  int openNow = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) openNow += entry.exists() ? 1 : 0;
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit tight = saved;
  // The limit leaves room for only a few more descriptors, so the twelve table files cannot all
  // stay open.
  tight.rlim_cur = static_cast<rlim_t>(openNow + 3);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  int correct = 0;
  // The second round asks for block 1, which is not cached yet, so files closed during the first
  // round have to be opened again.
  for (int round = 0; round < 2; ++round)
    for (int id = 1; id <= SIDES; ++id) correct += readTableByte(id, 0, uint32_t(round), 7) == valueAt(round, 7);
  // Restored before the checks, so that reporting and cleanup run under the normal limit.
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(correct, 2 * SIDES);
  // Running out of descriptors must not be taken for a vanished file, which would clear the path.
  for (int id = 1; id <= SIDES; ++id) EXPECT_NE(tableDescriptors[id].extentPath[0][0], nullptr);
}

TEST_F(BlockCache, SplitExtentsAndOffsetsPast2GiB) {
  // Sparse files: an unsplit table whose last blocks lie past 2^31 bytes, and extent 1
  // of a split table.
  const uint64_t far = (uint64_t{1} << 31) + 3 * TABLE_BLOCK_SIZE;
  std::string big = dir_.file("big.nbw");
  int descriptor = ::open(big.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(descriptor, 0);
  // Block 2^18 + 3 = 262147, filled with the pattern of its own number. Everything before it in
  // the file is a hole.
  std::string tail = blockBytes(far / TABLE_BLOCK_SIZE);
  ASSERT_EQ(pwrite(descriptor, tail.data(), tail.size(), static_cast<off_t>(far)), ssize_t(tail.size()));
  close(descriptor);
  // Table 5 (kqk) is not split; krnkbn is, in extents of 2^18 blocks.
  const int split = findTableByName("krnkbn");
  ASSERT_NE(tableDescriptors[split].flags & TABLE_SPLIT, 0u);
  plant(5, 0, {big});
  plant(split, 0, {writeTable("split.0", planeImage(1)), writeTable("split.1", blockBytes(1) + blockBytes(2))});
  useSlots(8);
  uint32_t farBlock = static_cast<uint32_t>(far / TABLE_BLOCK_SIZE);
  EXPECT_EQ(readTableByte(5, 0, farBlock, 4321), valueAt(farBlock, 4321));
  EXPECT_EQ(readTableByte(5, 0, 5, 0), 0);  // a hole reads as zeros
  EXPECT_EQ(readTableByte(split, 0, 0, 10), valueAt(0, 10));
  // Block 2^18 + 1 is block 1 within extent 1. That file starts with the pattern of block 1, so
  // its second block carries pattern 2.
  EXPECT_EQ(readTableByte(split, 0, (1u << 18) + 1, 10), valueAt(2, 10));
  EXPECT_EQ(readTableByte(split, 0, 2u << 18, 10), TABLE_VALUE_NONE);  // extent 2 is not registered
}

TEST_F(BlockCache, CompressedExtentsDecodeIntoTheSlots) {
  const uint8_t* savedBanner = tableBanner;
  static const std::array<uint8_t, 64> banner = varnholt::testing::testBanner();
  tableBanner = banner.data();
  varnholt::testing::TableEncoding encoding;
  encoding.banner = banner;
  // The image has 16384 + 1000 + 16384 = 33768 bytes: four full blocks and a fifth of 1000 bytes.
  // Block 2 changes from the pattern to the constant byte after its first 1000 bytes.
  std::string image = planeImage(3, 1000) + std::string(2 * 8192, '\x7f');
  std::string path = writeTable("packed.nbw.emd", varnholt::testing::encodeTableFile(image, encoding).file);
  std::FILE* stream = openTableFile(path.c_str());
  plant(7, 0, {path});
  std::unique_ptr<CompressedTableInfo> info;
  ASSERT_EQ(openCompressedTable(&info, stream, 8), 0);
  // Ownership passes to the descriptor, and clearSides deletes the object.
  tableDescriptors[7].extentCompression[0][0] = info.release();
  std::fclose(stream);
  tableBanner = savedBanner;
  ASSERT_EQ(allocateDecodeBlock(&tableDecoder, TABLE_BLOCK_SIZE), 0);
  // Two slots for five blocks make the second pass decode again instead of reading the blocks left
  // by the first.
  useSlots(2);
  int wrong = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (uint32_t i = 0; i < image.size(); i += 3)
      wrong += readTableByte(7, 0, i / 8192, i % 8192) != static_cast<int8_t>(image[i]);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(readTableByte(7, 0, 5, 0), TABLE_VALUE_NONE);  // past the last block
  // For a compressed extent a read past the end does drop the path, so this check has to come
  // after the other reads.
  EXPECT_EQ(tableDescriptors[7].extentPath[0][0], nullptr);
}

}  // namespace
