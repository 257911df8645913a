// Registration over directories of planted table files (sparse files of the catalogue's
// sizes): men counts, the order of directories and name forms, length and header tests
// with their messages, and the value coding read back through the probe's reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "protocol/commandline.h"
#include "tables/cache.h"
#include "tables/probe.h"
#include "tables/registration.h"
#include "tables/catalogue.h"
#include "tables/tablebase.h"
#include "tables/tablestate.h"
#include "tests/scratch_dir.h"
#include "tests/table_encoder.h"

namespace {

using namespace varnholt::tables;

// A file of the given length whose bytes are zero except those written.
void writeSparse(const std::string& path, uint64_t length, const std::vector<std::pair<uint64_t, std::string>>& parts = {}) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  for (const auto& [offset, bytes] : parts) {
    // Seeking past the end leaves a hole that reads as zeros. The cast to off_t matters for
    // offsets beyond 2^31.
    fseeko(file, static_cast<off_t>(offset), SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
  }
  std::fclose(file);
  // Sets the final length in both directions: it extends the file with zeros or cuts parts that
  // reach too far. It has to follow fclose, which may still write buffered bytes. A failed ASSERT
  // leaves only this helper; the calling test goes on.
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(length)), 0);
}

// Id 0 means that the name is unknown. The expectation only records the failure, so the caller
// still goes on with descriptor 0.
int tableId(const char* name) {
  int id = findTableByName(name);
  EXPECT_NE(id, 0) << name;
  return id;
}

// Length in bytes of an uncompressed file: an entry takes one byte, or two in a 16-bit table. For
// kpk with side 0 that is 81664.
uint64_t plainLength(const char* name, int side) {
  const TableDescriptor& table = tableDescriptors[tableId(name)];
  return uint64_t(table.entryCount[side]) * ((table.flags & TABLE_16BIT) != 0 ? 2 : 1);
}

void writePlain(const std::string& directory, const char* name, int side,
                const std::vector<std::pair<uint64_t, std::string>>& parts = {}) {
  writeSparse(directory + "/" + name + (side == 0 ? ".nbw" : ".nbb"), plainLength(name, side), parts);
}

std::string registeredPath(const char* name, int side, int extent = 0) {
  const char* path = tableDescriptors[tableId(name)].extentPath[side][extent];
  // An unregistered extent has a null path, from which no std::string may be built; "" makes the
  // comparison fail in the ordinary way.
  return path != nullptr ? path : "";
}

// Registration works on globals: the descriptors, the banner pointer, the run mode and the
// availability flag. SetUp saves what it replaces and TearDown puts it back, so that no test sees
// the tables or settings of another.
class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    savedBanner_ = tableBanner;
    tableBanner = banner_.data();
    savedMode_ = varnholt::protocol::programOptions.uciMode;
    varnholt::protocol::programOptions.uciMode = 0;  // messages on standard output
  }
  void TearDown() override {
    registerTablebases(nullptr, FileFaults::LogAndSkip);
    allocateTablebaseCache(4);
    tablebasesAvailable = 0;
    // The pointer set in SetUp leads into this fixture object, so it must not outlive it.
    tableBanner = savedBanner_;
    varnholt::protocol::programOptions.uciMode = savedMode_;
  }

  // Registers the list and returns what the registration printed.
  std::string registerList(const std::string& list, int* men = nullptr) {
    ::testing::internal::CaptureStdout();
    int result = registerTablebases(list.c_str(), FileFaults::LogAndSkip);
    // Moves text still held in stdio's buffer to the captured descriptor while the capture is
    // running.
    std::fflush(stdout);
    if (men != nullptr) *men = result;
    return ::testing::internal::GetCapturedStdout();
  }

  // Also makes missing parents, and a name used twice gives the same directory again without an
  // error.
  std::string dir(const char* name) {
    std::string path = scratch_.file(name);
    std::filesystem::create_directories(path);
    return path;
  }

  ScratchDir scratch_{false};
  const std::array<uint8_t, 64> banner_ = varnholt::testing::testBanner();
  const uint8_t* savedBanner_ = nullptr;
  uint8_t savedMode_ = 0;
};

// The count is that of the largest table with a file for either side, kings included: kbnk and
// kppkp give 5 although both have only their side 1 file. An empty directory gives 0.
TEST_F(Registration, TheLargestTableGivesTheMenCount) {
  struct Case {
    std::vector<std::pair<const char*, int>> files;
    int men;
  };
  const Case cases[] = {
      {{{"kpk", 0}}, 3},
      {{{"kpk", 0}, {"kpk", 1}, {"krkp", 0}}, 4},
      {{{"kbnk", 1}, {"kppkp", 1}}, 5},
      {{{"kqk", 0}, {"knnknn", 0}}, 6},
      {{}, 0},
  };
  int round = 0;
  for (const Case& c : cases) {
    std::string directory = dir(std::to_string(round++).c_str());
    for (const auto& [name, side] : c.files) writePlain(directory, name, side);
    // Starts at a value that no case expects, so the 0 of the empty directory must really come
    // from the registration.
    int men = -1;
    registerList(directory, &men);
    EXPECT_EQ(men, c.men) << directory;
    for (const auto& [name, side] : c.files) {
      EXPECT_TRUE(isTableRegistered(tableId(name), side)) << name;
      // A symmetric table's one file serves both sides.
      if ((tableDescriptors[tableId(name)].flags & TABLE_SYMMETRIC) != 0) {
        EXPECT_TRUE(isTableRegistered(tableId(name), 1));
      }
    }
    // The counter was already raised when the directory was made, so 1 means the first case. Table
    // id 1 is kpk; the second case does plant its other side.
    if (round == 1) {
      EXPECT_FALSE(isTableRegistered(1, 1));  // kpk.nbw alone: the pawn's side to move only
    }
  }
}

TEST_F(Registration, TheFirstDirectoryThatHoldsATableWins) {
  std::string first = dir("a");
  std::string second = dir("b");
  writePlain(first, "kpk", 0);
  writePlain(second, "kpk", 0);
  writePlain(second, "kqk", 0);
  // The search goes on per table: kpk is taken from the first directory, yet kqk, which only the
  // second one holds, is still found there.
  for (const char* separator : {",", ";", ":"}) {
    registerList(first + separator + second);
    EXPECT_EQ(registeredPath("kpk", 0), first + "/kpk.nbw");
    EXPECT_EQ(registeredPath("kqk", 0), second + "/kqk.nbw");
  }
  // The order is reversed, so the new registration must replace the old path. The trailing slash
  // must not be doubled in the path that is built.
  registerList(second + "/," + first);
  EXPECT_EQ(registeredPath("kpk", 0), second + "/kpk.nbw");
}

// A directory named again is not searched again: its broken file is reported once.
TEST_F(Registration, ARepeatedDirectoryIsSearchedOnce) {
  std::string directory = dir("again");
  writeSparse(directory + "/kpk.nbw", 81663);
  writePlain(directory, "kqk", 0);
  const std::string message = "### " + directory + "/kpk.nbw corrupted 81664 81664 81663 ###\n";
  int men = 0;
  // The same directory four times, once with a trailing slash and with all three separators. The
  // slash has to go before the names are compared, or the second piece would count as a new
  // directory and the message would appear twice.
  EXPECT_EQ(registerList(directory + ":" + directory + "/," + directory + ";" + directory, &men), message);
  EXPECT_EQ(men, 3);
  EXPECT_EQ(registeredPath("kqk", 0), directory + "/kqk.nbw");
}

TEST_F(Registration, PathsOfAnyLength) {
  // Past the 1023 characters of fixed path buffers, and past what the system opens.
  std::string deep = scratch_.path;
  // Eight levels of 201 characters make more than 1600, while each name stays below the usual
  // limit of 255 for one path component. The 5000 characters further down break that limit.
  for (int level = 0; level < 8; ++level) deep += "/" + std::string(200, char('a' + level));
  std::filesystem::create_directories(deep);
  writePlain(deep, "kqk", 0);
  int men = 0;
  registerList(deep, &men);
  EXPECT_EQ(men, 3);
  EXPECT_EQ(registeredPath("kqk", 0), deep + "/kqk.nbw");
  std::string tooLong = deep + "/" + std::string(5000, 'z');
  // A path that the system refuses to open counts as absent, not as corrupted, so nothing is
  // printed.
  EXPECT_EQ(registerList(tooLong + "," + tooLong, &men), "");
  EXPECT_EQ(men, 0);
}

TEST_F(Registration, AnEmptyPieceStandsForTheWorkingDirectory) {
  // The argument makes this the working directory, which is why the bare name "krk.nbb" is found
  // and registered without a directory or slash before it.
  ScratchDir here(true);
  writePlain(here.path, "krk", 1);
  // The empty piece is in turn the whole list, its end, its start and its middle.
  for (const char* list : {"", "/nonexistent:", ":/nonexistent", "/nonexistent,,/nonexistent"}) {
    int men = 0;
    registerList(list, &men);
    EXPECT_EQ(men, 3) << list;
    EXPECT_EQ(registeredPath("krk", 1), "krk.nbb") << list;
  }
}

TEST_F(Registration, NoTablesClearTheAvailabilityFlag) {
  std::string tables = dir("tables");
  writePlain(tables, "kqk", 0);
  std::string empty = dir("empty");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(initTablebases(tables.c_str()), 0);
  EXPECT_TRUE(tablebasesAreAvailable());
  // The slot count depends on the pointer size: with smaller pointers one more slot fits.
  EXPECT_EQ(tablebaseCacheSlotCount(), sizeof(void*) == 8 ? 506u : 507u);
  // The second call finds nothing and must also undo the first: the flag is cleared and kqk, id 5,
  // is no longer registered. The capture spans both calls, so the exact comparison also proves
  // that the successful one printed nothing.
  EXPECT_EQ(initTablebases(empty.c_str()), -1);
  std::fflush(stdout);
  std::string output = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(output, "### Error while looking for tablebases in " + empty + " ###\n");
  EXPECT_FALSE(tablebasesAreAvailable());
  EXPECT_FALSE(isTableRegistered(5, 0));
}

TEST_F(Registration, EveryNameFormInItsOrder) {
  varnholt::testing::TableEncoding encoding;
  encoding.banner = banner_;
  auto compressed = [&](const char* name, int side) {
    return varnholt::testing::encodeTableFile(std::string(plainLength(name, side), '\0'), encoding).file;
  };
  struct Case {
    const char* file;
    const char* table;
    int side;
    bool registered;
  };
  const Case cases[] = {
      {"kpk.nbw", "kpk", 0, true},          {"kpk.nbw.emd", "kpk", 0, true},
      {"kpk_nbb.emd", "kpk", 1, true},      {"kpk_nbw_emd", "kpk", 0, true},
      {"krkrnbw.emd", "krkr", 0, true},     {"kqkrnbb.emd", "kqkr", 1, true},
      {"knnknnnbw.emd", "knnknn", 0, false},  // six men: not in the last form
      {"krnkbn_nbw.emd", "krnkbn", 0, false}, // split: only the first two forms
      {"krnkbn.nbw", "krnkbn", 0, false},     // split: the extent letter is part of the name
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string directory = dir(("forms" + std::to_string(round++)).c_str());
    std::string path = directory + "/" + c.file;
    if (std::strstr(c.file, "emd") != nullptr && c.registered) {
      writeWholeFile(path, compressed(c.table, c.side));
    } else if (c.registered) {
      writeSparse(path, plainLength(c.table, c.side));
    } else {
      // Had one of these names been tried, this content would have failed the file tests with a
      // message. The empty output checked below therefore shows that the name was passed over, not
      // that the file was refused.
      writeWholeFile(path, "not a table at all");
    }
    std::string output = registerList(directory);
    EXPECT_EQ(isTableRegistered(tableId(c.table), c.side), c.registered);
    if (c.registered) {
      EXPECT_EQ(registeredPath(c.table, c.side), path);
    }
    EXPECT_EQ(output, "");
  }
  // The plain form is taken before a compressed one.
  std::string both = dir("both");
  writePlain(both, "kpk", 0);
  writeWholeFile(both + "/kpk.nbw.emd", compressed("kpk", 0));
  registerList(both);
  EXPECT_EQ(registeredPath("kpk", 0), both + "/kpk.nbw");
  // No compression data means that the extent is read as a plain file. Id 1 is kpk.
  EXPECT_EQ(tableDescriptors[1].extentCompression[0][0], nullptr);
  EXPECT_NE(tableDecoder, nullptr);  // compressed files were registered before
}

TEST_F(Registration, BrokenFilesAreLoggedAndLeftOutWhileTheRestIsRegistered) {
  std::string directory = dir("broken");
  writeSparse(directory + "/kpk.nbw", 81663);
  writePlain(directory, "kqk", 0);
  std::string wide = "krnknn";  // 16-bit: two bytes an entry
  // One byte short, but the message counts whole entries: with N entries the file has 2N - 1
  // bytes, which makes N - 1 after the integer division.
  writeSparse(directory + "/" + wide + ".nbb", plainLength(wide.c_str(), 1) - 1);
  varnholt::testing::TableEncoding encoding;
  encoding.banner = banner_;
  std::string packed = varnholt::testing::encodeTableFile(std::string(28644, '\0'), encoding).file;
  packed[100] ^= 1;  // the header's checksum no longer fits
  writeWholeFile(directory + "/krk.nbb.emd", packed);
  // This header is intact and its checksum fits, so the file gets past the header test and fails
  // on its length, 26281 instead of 26282.
  std::string shortPacked = varnholt::testing::encodeTableFile(std::string(26282 - 1, '\0'), encoding).file;
  writeWholeFile(directory + "/knk.nbw.emd", shortPacked);
  int men = 0;
  std::string output = registerList(directory, &men);
  // Only kqk survives. The broken krnknn would have made it 6, so a refused file must not enter
  // the count.
  EXPECT_EQ(men, 3);
  EXPECT_TRUE(isTableRegistered(5, 0));
  EXPECT_FALSE(isTableRegistered(1, 0));
  EXPECT_FALSE(isTableRegistered(4, 1));
  EXPECT_FALSE(isTableRegistered(2, 0));
  EXPECT_FALSE(isTableRegistered(tableId(wide.c_str()), 1));
  uint64_t wideEntries = plainLength(wide.c_str(), 1) / 2;
  EXPECT_NE(output.find("### " + directory + "/kpk.nbw corrupted 81664 81664 81663 ###\n"), std::string::npos)
      << output;
  EXPECT_NE(output.find("### Unable to read " + directory + "/krk.nbb.emd - file broken ###\n"), std::string::npos)
      << output;
  EXPECT_NE(output.find("### " + directory + "/knk.nbw.emd corrupted 26282 26282 26281 ###\n"), std::string::npos)
      << output;
  EXPECT_NE(output.find("corrupted " + std::to_string(wideEntries) + " " + std::to_string(wideEntries) + " " +
                        std::to_string(wideEntries - 1)),
            std::string::npos)
      << output;
  // Without the build's banner every compressed file is refused as unreadable.
  tableBanner = nullptr;
  // Packed again without the flipped bit, so the missing banner is the only reason left to refuse
  // it, and the message changes from "file broken" to "read error".
  std::string plainPacked = varnholt::testing::encodeTableFile(std::string(28644, '\0'), encoding).file;
  writeWholeFile(directory + "/krk.nbb.emd", plainPacked);
  output = registerList(directory);
  EXPECT_NE(output.find("### Unable to read " + directory + "/krk.nbb.emd - read error ###\n"), std::string::npos);
}

// A 16-bit table of 2.4 GB as a compressed file of a few megabytes: every block zeros
// but two, one past byte 2^31 and the short last one.
TEST_F(Registration, ACompressedSixteenBitTableReadsBackItsWords) {
  const int id = tableId("kpppkp");
  ASSERT_NE(tableDescriptors[id].flags & TABLE_16BIT, 0u);
  const uint64_t entries = uint64_t(tableDescriptors[id].entryCount[0]);
  // Block 262147, offset 114: 2^31 / 8192 is 262144, and 24690 is three more blocks and 114 bytes.
  // A signed 32-bit byte offset would overflow here.
  const uint64_t farIndex = (uint64_t{1} << 30) + 12345;  // byte 2^31 + 24690
  const uint64_t lastIndex = entries - 1;
  const std::pair<uint64_t, int16_t> words[] = {{farIndex, -32000}, {lastIndex, 31000}};
  varnholt::testing::TableEncoding encoding;
  encoding.banner = banner_;
  // Builds one block at a time on request, so the 2.4 GB never lie in memory together. The last
  // block is cut to what remains of the table.
  auto blockAt = [&](uint32_t block) {
    uint64_t start = uint64_t{block} * 8192;
    std::string bytes(std::min<uint64_t>(8192, entries * 2 - start), '\0');
    for (const auto& [index, value] : words) {
      if (index * 2 / 8192 != block) continue;
      // Low byte first: -32000 is 0x8300 and is stored as 00 83. Offsets are even, so a word never
      // straddles two blocks.
      bytes[index * 2 - start] = static_cast<char>(value & 255);
      bytes[index * 2 - start + 1] = static_cast<char>((value >> 8) & 255);
    }
    return bytes;
  };
  std::string directory = dir("wide");
  writeWholeFile(directory + "/kpppkp.nbw.emd", varnholt::testing::encodeTableBlocks(entries * 2, blockAt, encoding).file);
  int men = 0;
  EXPECT_EQ(registerList(directory, &men), "");
  EXPECT_EQ(men, 6);
  ASSERT_NE(tableDescriptors[id].extentCompression[0][0], nullptr);
  ASSERT_EQ(allocateTablebaseCache(1), 0);
  for (const auto& [index, value] : words) {
    EXPECT_EQ(readTablebaseValue(id, 0, index), value);
    EXPECT_EQ(readTablebaseValue(id, 0, index - 1), 0);
  }
  // A block holds 4096 words, so this is entry 7 of block 1000, far from both planted words.
  EXPECT_EQ(readTablebaseValue(id, 0, 4096 * 1000 + 7), 0);
}

TEST_F(Registration, StoredValuesReadAsTheirRawValuesAndScores) {
  struct Case {
    int stored;
    int raw;
    int score;
  };
  // A stored byte moves away from zero by 32640: 1 becomes 32641 and -1 becomes -32641. The ends
  // differ: 127 means no value, -127 is the loss -32640 and -128 the win 32640. Scores count two
  // for each move: 32641 is 125 below 32766, so 29999 - 250 = 29749.
  const Case bytes[] = {
      {0, 0, 0},           {1, 32641, 29749},
      {126, 32766, 29999}, {127, TABLE_VALUE_NONE, TABLEBASE_NO_RESULT},
      {-1, -32641, -29750}, {-126, -32766, -30000},
      {-127, -32640, -29748}, {-128, 32640, 29747},
  };
  std::string directory = dir("values");
  std::string image;
  for (const Case& c : bytes) image.push_back(static_cast<char>(c.stored));
  writePlain(directory, "kqk", 1, {{1000, image}});
  // Distances so long that the score would leave +-30000 or change sign give no result.
  const Case words[] = {
      {0, 0, 0},
      {32766, 32766, 29999},
      {17767, 17767, 1},                      // mates in 15000
      {17766, 17766, TABLEBASE_NO_RESULT},    // mates in 15001: the score would be a loss
      {1, 1, TABLEBASE_NO_RESULT},            // mates in 32766: below -30000
      {-32766, -32766, -30000},               // mated now
      {-17767, -17767, -2},                   // mated in 14999
      {-17766, -17766, TABLEBASE_NO_RESULT},  // mated in 15000: the score would be a draw
      {-2766, -2766, TABLEBASE_NO_RESULT},    // mated in 30000
      {-32767, -32767, TABLEBASE_NO_RESULT},  // below the scale's losses
      {-32768, -32768, TABLEBASE_NO_RESULT},
      {32767, TABLE_VALUE_NONE, TABLEBASE_NO_RESULT},
  };
  std::string wordImage;
  for (const Case& c : words) {
    wordImage.push_back(static_cast<char>(c.stored & 255));
    wordImage.push_back(static_cast<char>((c.stored >> 8) & 255));
  }
  const int wide = tableId("krnknn");
  // The offset is in bytes, so the words start at entry 5000.
  writePlain(directory, "krnknn", 0, {{2 * 5000, wordImage}});
  registerList(directory);
  ASSERT_EQ(allocateTablebaseCache(1), 0);
  for (size_t i = 0; i < std::size(bytes); ++i) {
    SCOPED_TRACE(bytes[i].stored);
    int raw = readTablebaseValue(5, 1, 1000 + i);
    EXPECT_EQ(raw, bytes[i].raw);
    EXPECT_EQ(tablebaseRawToScore(raw), bytes[i].score);
  }
  for (size_t i = 0; i < std::size(words); ++i) {
    SCOPED_TRACE(words[i].stored);
    int raw = readTablebaseValue(wide, 0, 5000 + i);
    EXPECT_EQ(raw, words[i].raw);
    EXPECT_EQ(tablebaseRawToScore(raw), words[i].score);
  }
  // Here the argument is a distance in moves: 1 is a mate in one, 0 is mated now, and -3 is mated
  // in three, -30000 + 2 * 3 = -29994.
  EXPECT_EQ(tablebaseScoreToScore(1), 29999);
  EXPECT_EQ(tablebaseScoreToScore(0), -30000);
  EXPECT_EQ(tablebaseScoreToScore(-3), -29994);
}

// A byte reaches only to mated in 126, stored as -127 and read as -32640. For these seven entries
// the reader itself must supply the next step, -32639, from table, side and index, whatever the
// file holds.
TEST_F(Registration, SevenKppkpPositionsAreMatedIn127) {
  std::string directory = dir("kppkp");
  const uint64_t special[] = {56802428, 56811076, 56849992, 56858640, 59592489, 67775659, 71071628};
  // The file holds a draw there and a loss next to each.
  std::vector<std::pair<uint64_t, std::string>> parts;
  // No two of the indices are neighbours, so each loss lands on an ordinary entry. It must read
  // back by the usual rule, -100 - 32640, which shows that the exception covers exactly one index.
  for (uint64_t index : special) parts.push_back({index + 1, std::string(1, static_cast<char>(-100))});
  writePlain(directory, "kppkp", 1, parts);
  writePlain(directory, "kppkp", 0);
  registerList(directory);
  ASSERT_EQ(allocateTablebaseCache(1), 0);
  for (uint64_t index : special) {
    EXPECT_EQ(readTablebaseValue(36, 1, index), -32639);
    EXPECT_EQ(tablebaseRawToScore(-32639), -29746);
    EXPECT_EQ(readTablebaseValue(36, 1, index + 1), -100 - 32640);
    EXPECT_EQ(readTablebaseValue(36, 0, index), 0);  // only side 1 has them
  }
}

}  // namespace
