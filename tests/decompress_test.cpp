// The compressed-file reader against files written by the tests' own encoder: round
// trips of every block kind, each header check, the decoder's own checks, and the
// prefix-code builder on codes that need the tree below the first level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tables/decompress.h"
#include "tests/scratch_dir.h"
#include "tests/table_encoder.h"

namespace {

using namespace varnholt::tables;
using varnholt::testing::BlockToken;
using varnholt::testing::EncodedTable;
using varnholt::testing::TableEncoding;

// tableBanner is a bare pointer that the fixture aims into this array, so the array needs static
// lifetime.
const std::array<uint8_t, 64> TEST_BANNER = varnholt::testing::testBanner();
// 2^32 is one more than the 32-bit count field in the header can hold, so this limit never causes
// a refusal and the other checks decide.
constexpr uint64_t ANY_BLOCK_COUNT = uint64_t{1} << 32;

std::string randomBytes(size_t size, uint32_t seed, int alphabet = 256) {
  // The standard fixes the mt19937 sequence, so a seed gives the same bytes on every run and
  // platform and a failing case can be repeated.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() % alphabet);
  return bytes;
}

// Small signed values as a distance-to-mate table holds them, with long runs.
std::string tableLikeBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes;
  while (bytes.size() < size) {
    // Draws 0 to 39 and shifts to -20 to 19; the append below repeats the value 1 to 30 times.
    char value = static_cast<char>(static_cast<int>(random() % 40) - 20);
    bytes.append(1 + random() % 30, value);
  }
  // The last run may overshoot the requested size, so it is cut here.
  bytes.resize(size);
  return bytes;
}

// Byte v with probability 2^-(v+1): a code with lengths well past 13 bits.
std::string skewedBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    // __builtin_ctz is undefined for 0. Setting the top bit prevents that and caps the result at
    // 31. A draw ending in binary 1000 gives byte 3, which happens once in 16 draws.
    uint32_t r = random() | 0x80000000u;
    c = static_cast<char>(__builtin_ctz(r));
  }
  return bytes;
}

// The banner must equal the one SetUp installs, or opening stops at the banner check before
// reaching what a test is after.
TableEncoding testEncoding() {
  TableEncoding encoding;
  encoding.banner = TEST_BANNER;
  return encoding;
}

// Installs the test banner in the global tableBanner and keeps one decoder, one output buffer and
// the last opened file for a test. A test calls open first; decode and decodeAll then use the
// info_ and stream_ it left.
class CompressedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    savedBanner_ = tableBanner;
    tableBanner = TEST_BANNER.data();
    ASSERT_EQ(allocateDecodeBlock(&decoder_, TABLE_BLOCK_SIZE), 0);
  }
  void TearDown() override {
    if (stream_ != nullptr) std::fclose(stream_);
    // The global outlives the test, so it is put back here even when a test body has set it to
    // null itself.
    tableBanner = savedBanner_;
  }

  // Writes the bytes to a file and opens it as registration would.
  int open(const std::string& bytes, uint64_t maxBlockCount = ANY_BLOCK_COUNT) {
    // A test may open many files in turn, so the stream of the previous one is closed before it is
    // replaced.
    if (stream_ != nullptr) std::fclose(stream_);
    writeWholeFile(dir_.file("table.emd"), bytes);
    stream_ = openTableFile(dir_.file("table.emd").c_str());
    return openCompressedTable(&info_, stream_, maxBlockCount);
  }

  // Reads and decodes one block as the block cache does: 0 or the first error.
  int decode(uint32_t block, std::string& out, int size = -1) {
    // The order matters: the state is reset for the buffer, the read brings in the stored bytes
    // and sets expectedSize, and only then can decodeBlock run. On an error out keeps its old
    // content.
    initDecoderState(decoder_.get(), output_, TABLE_BLOCK_SIZE);
    if (int code = readCompressedBlock(decoder_.get(), *info_, stream_, block)) return code;
    // Valid only after a successful read. It is the plain size of this block, which is smaller for
    // a short last block; a negative size argument asks for all of it.
    int full = decoder_->expectedSize;
    if (int code = decodeBlock(decoder_.get(), *info_, size < 0 ? full : size)) return code;
    out.assign(reinterpret_cast<const char*>(output_), size < 0 ? full : size);
    return 0;
  }

  std::string decodeAll() {
    std::string image;
    for (uint32_t block = 0; block < info_->blockCount; ++block) {
      std::string part;
      // A failing block is reported and the loop goes on. Its part stays empty, so the image comes
      // out shorter than the original.
      EXPECT_EQ(decode(block, part), 0) << "block " << block;
      image += part;
    }
    return image;
  }

  ScratchDir dir_{false};
  std::FILE* stream_ = nullptr;
  std::unique_ptr<CompressedTableInfo> info_;
  std::unique_ptr<TableDecoderState> decoder_;
  uint8_t output_[TABLE_BLOCK_SIZE + 36];
  const uint8_t* savedBanner_ = nullptr;
};

TEST(TableCrc, MatchesTheStatedCheckValueAndTheBitwiseForm) {
  const char* text = "123456789";
  // Comparing the two implementations with each other would miss an error they share, so both are
  // first held to a fixed value.
  EXPECT_EQ(computeTableCrc(reinterpret_cast<const uint8_t*>(text), 9), 0x20D421B6u);
  EXPECT_EQ(varnholt::testing::bitwiseTableCrc(reinterpret_cast<const uint8_t*>(text), 9), 0x20D421B6u);
  std::string bytes = randomBytes(10000, 7);
  const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
  EXPECT_EQ(computeTableCrc(data, bytes.size()), varnholt::testing::bitwiseTableCrc(data, bytes.size()));
}

struct RoundTripCase {
  const char* name;
  std::string image;
  bool useMatches;
  int rawBlocks;  // expected count, -1 when any
};

TEST_F(CompressedFile, DecodingGivesBackThePlainTableByteForByte) {
  const RoundTripCase cases[] = {
      {"table-like, short last block", tableLikeBytes(5 * 8192 + 100, 1), true, 0},
      {"one block", tableLikeBytes(8192, 2), true, 0},
      {"short raw last block", tableLikeBytes(8192, 3) + randomBytes(100, 3), true, 1},
      // Blocks 8..15 raw in a row put 65536 between a block and the sample after it.
      {"raw blocks", randomBytes(25 * 8192, 4), true, 25},
      {"overlapping matches", std::string(3000, 'a') + "bcd" + std::string(8000, 'x') + "xyxyxyxyxy", true, 0},
      {"codes past 13 bits", skewedBytes(12 * 8192, 5), false, 0},
      {"one symbol, no bits", std::string(3 * 8192 + 7, '\0'), false, 0},
      {"mixed", randomBytes(8192, 6) + tableLikeBytes(3 * 8192, 7) + randomBytes(4000, 8), true, 2},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    TableEncoding encoding = testEncoding();
    encoding.useMatches = c.useMatches;
    EncodedTable encoded = varnholt::testing::encodeTableFile(c.image, encoding);
    ASSERT_EQ(open(encoded.file), 0);
    ASSERT_EQ(info_->blockCount, encoded.blockCount);
    EXPECT_EQ(info_->blockSize, 8192);
    // For the first case, 5 * 8192 + 100 = 41060 bytes make 6 blocks with a last size of 100. The
    // cast keeps the arithmetic in signed 64 bits.
    EXPECT_EQ(int64_t(info_->blockCount - 1) * 8192 + info_->lastBlockSize, int64_t(c.image.size()));
    uint64_t offset = encoded.headerSize;
    // Runs one past the last block on purpose: the offset at blockCount is the end of the stored
    // data. storedLengths has no entry there, hence the test before adding.
    for (uint32_t block = 0; block <= info_->blockCount; ++block) {
      ASSERT_EQ(getBlockOffset(*info_, block), offset) << "block " << block;
      if (block < info_->blockCount) offset += encoded.storedLengths[block];
    }
    if (c.rawBlocks >= 0) {
      EXPECT_EQ(std::count(encoded.raw.begin(), encoded.raw.end(), true), c.rawBlocks);
    }
    if (!c.useMatches && c.image[0] != '\0') {
      EXPECT_GT(encoded.longestCode, 13);
    }
    EXPECT_EQ(decodeAll(), c.image);
  }
}

TEST_F(CompressedFile, APartialDecodeResumesWhereItStopped) {
  std::string image = tableLikeBytes(2 * 8192, 11) + std::string(8192, 'q');
  ASSERT_EQ(open(varnholt::testing::encodeTableFile(image, testEncoding()).file), 0);
  for (uint32_t block = 0; block < 3; ++block) {
    // The state is set up once per block and not between the partial calls below, since the
    // position and any half-copied match must carry over from one call to the next.
    initDecoderState(decoder_.get(), output_, TABLE_BLOCK_SIZE);
    ASSERT_EQ(readCompressedBlock(decoder_.get(), *info_, stream_, block), 0);
    // Stops inside matches as well as between symbols.
    for (int size : {1, 77, 3000, 5001, 8192}) ASSERT_EQ(decodeBlock(decoder_.get(), *info_, size), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(output_), 8192), image.substr(block * 8192, 8192));
  }
}

TEST_F(CompressedFile, AMatchRunningPastTheBlockEndIsCutThere) {
  std::string image = "abc";
  while (image.size() < 8192) image += image.substr(image.size() - 3, 3);
  // Growing by 3 bytes ends at 8193, as 8192 is not a multiple of 3, so one byte has to go.
  image.resize(8192);
  TableEncoding encoding = testEncoding();
  encoding.editTokens = [](uint32_t, std::vector<BlockToken>& tokens) {
    // Literals a, b, c, then one match from slot 2 (distance 3) with the longest
    // length code: 17 extra bits, at least 131086 bytes.
    ASSERT_EQ(tokens.size(), 4u);
    // Symbols 0 to 255 are literals and each distance slot has 32 length codes after them, so this
    // is symbol 351. The 17 extra bits hold 0x1ABCD = 109517 and ask for far more than the 8189
    // bytes still open in the block.
    tokens.back() = BlockToken{256 + 2 * 32 + 31, 17, 0x1ABCD};
  };
  ASSERT_EQ(open(varnholt::testing::encodeTableFile(image, encoding).file), 0);
  EXPECT_EQ(decodeAll(), image);
}

TEST_F(CompressedFile, AllCodeLengthsZeroDecodeEveryBlockAsZeros) {
  std::string image(2 * 8192 + 5, '\0');
  TableEncoding encoding = testEncoding();
  encoding.useMatches = false;
  // Replaces the lengths the encoder would compute. With no code for any symbol the blocks carry
  // no information, and the decoder has to produce the zeros by itself.
  encoding.codeLengths.assign(1024, 0);
  EncodedTable encoded = varnholt::testing::encodeTableFile(image, encoding);
  ASSERT_EQ(open(encoded.file), 0);
  EXPECT_EQ(decodeAll(), image);
}

using Edit = std::function<void(std::string&)>;
// One edit to a valid file with the code that opening must then return. The limit is the default
// unless the limit itself is under test.
struct HeaderFault {
  const char* name;
  Edit edit;
  int code;
  uint64_t maxBlockCount = ANY_BLOCK_COUNT;
};

void setHeaderSize(std::string& file, uint32_t size) { varnholt::testing::putBigEndian32(file, 64, size); }

TEST_F(CompressedFile, EveryHeaderFaultHasItsCode) {
  const std::string good = varnholt::testing::encodeTableFile(tableLikeBytes(4 * 8192 + 9, 21), testEncoding()).file;
  const uint32_t headerSize = varnholt::testing::getBigEndian32(good, 64);
  // Most edits leave the stored CRC stale, yet the banner, size, format and block-count faults
  // still expect their own codes. Those checks must therefore come before the CRC check; moving it
  // forward would turn their results into 173318. The check that the blocks end inside the file
  // comes after it, on an intact header.
  const HeaderFault faults[] = {
      {"79 bytes", [](std::string& f) { f.resize(79); }, 165890},
      {"banner", [](std::string& f) { f[17] ^= 1; }, 166402},
      {"header size 83", [](std::string& f) { setHeaderSize(f, 83); }, 168198},
      {"block bits 17", [](std::string& f) { f[70] = 17; }, 168198},
      {"slot count 23", [](std::string& f) { f[71] = 23; }, 168966},
      {"format word", [](std::string& f) { varnholt::testing::putBigEndian32(f, 76, 0x004001F6); }, 170246},
      {"header past the file", [&](std::string& f) { setHeaderSize(f, uint32_t(f.size()) + 1); }, 171778},
      {"header cut short", [](std::string& f) { f.resize(120); }, 171778},
      {"a byte of the header changed", [](std::string& f) { f[90] ^= 0x40; }, 173318},
      {"common CRC-32",
       [&](std::string& f) {
         // Initial value and final inversion 0xFFFFFFFF over the usual table.
         uint32_t crc = 0xFFFFFFFFu;
         // The CRC covers the header from its first byte, banner included, up to its own four
         // bytes at the end.
         for (uint32_t i = 0; i < headerSize - 4; ++i) {
           crc ^= static_cast<uint8_t>(f[i]);
           for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
         }
         varnholt::testing::putBigEndian32(f, headerSize - 4, ~crc);
       },
       173318},
      {"no blocks", [](std::string& f) { varnholt::testing::putBigEndian32(f, 72, 0); }, 0x29206},
      {"more blocks than the table needs", [](std::string&) {}, 0x29206, 4},
      {"block table past the header", [](std::string& f) { varnholt::testing::putBigEndian32(f, 72, 0xFFFFFFF0u); },
       0x29206},
      {"blocks end past the file", [](std::string& f) { f.pop_back(); }, 0x2a802},
  };
  for (const HeaderFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    // Each fault starts from a fresh copy, so edits do not add up.
    std::string file = good;
    fault.edit(file);
    EXPECT_EQ(open(file, fault.maxBlockCount), fault.code);
    EXPECT_EQ(info_, nullptr);
  }
  // The table has 4 * 8192 + 9 bytes, which is 5 blocks. A limit of 5 is accepted and the limit of
  // 4 above is refused, so the bound is inclusive.
  EXPECT_EQ(open(good, 5), 0);
  EXPECT_EQ(openCompressedTable(nullptr, stream_, ANY_BLOCK_COUNT), 164871);
}

TEST_F(CompressedFile, ABuildWithoutABannerRefusesEveryFile) {
  std::string file = varnholt::testing::encodeTableFile(tableLikeBytes(8192, 1), testEncoding()).file;
  // Cleared only after encoding, so the file itself is valid. A null banner gives the same code as
  // a banner that differs.
  tableBanner = nullptr;
  EXPECT_EQ(open(file), 166402);
}

struct StreamFault {
  const char* name;
  // Pairs of value and bit width, in stream order, for packBits.
  std::vector<std::pair<uint32_t, int>> bits;
  int code;
};

TEST_F(CompressedFile, EveryCodeLengthFaultIsRefused) {
  // The prefix: not all lengths zero, not all pre-lengths zero.
  using Bits = std::vector<std::pair<uint32_t, int>>;
  // Writes the two flag bits, the field width in 5 bits, then each pre-length in that width. A
  // zero is followed by a 4-bit count of further zeros, here 0, so one value stands for one entry.
  auto preLengths = [](std::vector<int> values, int width) {
    Bits bits{{0, 1}, {0, 1}, {uint32_t(width), 5}};
    for (int v : values) {
      bits.push_back({uint32_t(v), width});
      if (v == 0) bits.push_back({0, 4});
    }
    return bits;
  };
  // Code A over {0, 32} and code B over {0, f}, each one bit: "1" is the second symbol.
  auto runCodes = [&](int countSymbol) {
    // Entries 0 to 63 are the pre-lengths of code A and 64 to 127 those of code B, which is why
    // the count symbol is offset by 64.
    std::vector<int> values(128, 0);
    values[0] = values[32] = 1;
    values[64] = values[64 + countSymbol] = 1;
    Bits bits{{0, 1}, {0, 1}, {1, 5}};
    for (int v : values) {
      bits.push_back({uint32_t(v), 1});
      if (v == 0) bits.push_back({0, 4});
    }
    return bits;
  };
  // After 120 entries the zero and its 15 further zeros would reach entry 136.
  Bits zeroRunPast128 = preLengths(std::vector<int>(120, 1), 5);
  zeroRunPast128.push_back({0, 5});
  zeroRunPast128.push_back({15, 4});
  // 32 does not fit in 5 bits, so the field width is 6.
  Bits lengthAbove31 = preLengths({32}, 6);
  Bits singleLengthTwo = preLengths({2}, 5);
  for (int i = 0; i < 8; ++i) singleLengthTwo.push_back({0, 5}), singleLengthTwo.push_back({15, 4});
  Bits elevenExtraBits = runCodes(32 + 11);
  elevenExtraBits.push_back({1, 1});  // code A: a run of zero lengths
  elevenExtraBits.push_back({1, 1});  // code B: 11 extra bits follow
  elevenExtraBits.push_back({0, 11});
  // The run described below comes to 1056 lengths, 32 too many.
  Bits runPast1024 = runCodes(32 + 9);
  runPast1024.push_back({1, 1});
  runPast1024.push_back({1, 1});
  runPast1024.push_back({511, 9});  // 512 + 511 + 31 + 2 lengths
  // Only the two flags; the width and the pre-lengths that must follow are left out.
  Bits streamEnds = {{0, 1}, {0, 1}};
  const StreamFault faults[] = {
      {"zero run past 128", zeroRunPast128, 189958}, {"pre-length 32", lengthAbove31, 189958},
      {"lone length 2", singleLengthTwo, 189958},    {"11 extra bits", elevenExtraBits, 189958},
      {"run past 1024", runPast1024, 189958},         {"stream past the header", streamEnds, 189958},
  };
  std::string image = tableLikeBytes(8192, 31);
  for (const StreamFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    TableEncoding encoding = testEncoding();
    // The stream goes in through the encoder and not by patching a finished file, so the header
    // CRC matches and opening gets as far as the code lengths.
    encoding.codeLengthStream = varnholt::testing::packBits(fault.bits);
    EXPECT_EQ(open(varnholt::testing::encodeTableFile(image, encoding).file), fault.code);
  }
  // Codes that are not complete, or over-full, are refused as a whole.
  const std::vector<std::vector<int>> badCodes = {{2, 2, 2}, {1, 1, 1}, {1, 2}, {3}};
  // A complete code has the sum of 2^-length equal to 1. These give 3/4, 3/2, 3/4 and 1/8. The
  // stream that carries them is well formed, so the code differs from the one above.
  for (const std::vector<int>& lengths : badCodes) {
    TableEncoding encoding = testEncoding();
    encoding.codeLengths = lengths;
    encoding.codeLengths.resize(1024, 0);
    EXPECT_EQ(open(varnholt::testing::encodeTableFile(image, encoding).file), 191494);
  }
}

TEST_F(CompressedFile, TheDecoderRefusesBadCallsAndBrokenBlocks) {
  std::string image = tableLikeBytes(3 * 8192 + 50, 41);
  EncodedTable encoded = varnholt::testing::encodeTableFile(image, testEncoding());
  ASSERT_EQ(open(encoded.file), 0);
  std::string out;
  // The image has 4 blocks, 0 to 3, the last of 50 bytes. So block 4 is one past the end and 51
  // bytes one more than block 3 holds; a size of 0 is refused like one that is too large.
  EXPECT_EQ(decode(4, out), 210439);
  EXPECT_EQ(decode(3, out, 51), 220167);
  EXPECT_EQ(decode(0, out, 0), 220167);
  EXPECT_EQ(allocateDecodeBlock(nullptr, 8192), 204551);
  std::unique_ptr<TableDecoderState> other;
  EXPECT_EQ(allocateDecodeBlock(&other, 0), 206087);
  EXPECT_EQ(initDecoderState(nullptr, output_, 8192), 200455);
  // Zeroed but never allocated or initialised; both the read and the decode must notice this
  // before using it.
  TableDecoderState blank{};
  EXPECT_EQ(readCompressedBlock(&blank, *info_, stream_, 0), 209671);
  EXPECT_EQ(decodeBlock(&blank, *info_, 8192), 219399);

  // The header read, then a stream that cannot seek or ends early.
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  std::FILE* pipeStream = fdopen(pipeEnds[0], "rb");
  // With the write end closed, a read from the pipe would meet the end of file at once instead of
  // blocking the test.
  close(pipeEnds[1]);
  initDecoderState(decoder_.get(), output_, 8192);
  EXPECT_EQ(readCompressedBlock(decoder_.get(), *info_, pipeStream, 1), 213250);
  std::fclose(pipeStream);
  // Only the stream is replaced. info_ still describes the whole file, so the length check made at
  // opening is bypassed and the read of the last block comes up short.
  writeWholeFile(dir_.file("short.emd"), encoded.file.substr(0, encoded.file.size() - 10));
  std::FILE* shortStream = openTableFile(dir_.file("short.emd").c_str());
  EXPECT_EQ(readCompressedBlock(decoder_.get(), *info_, shortStream, 3), 213762);
  std::fclose(shortStream);
  // A failed read leaves no block to decode.
  EXPECT_EQ(decodeBlock(decoder_.get(), *info_, 1), 220167);

  // Blocks larger than the output buffer.
  TableEncoding big = testEncoding();
  // Blocks of 2^14 = 16384 bytes are a valid format, so opening succeeds and the refusal comes
  // only when a block is to be decoded.
  big.log2BlockSize = 14;
  ASSERT_EQ(open(varnholt::testing::encodeTableFile(image, big).file), 0);
  EXPECT_EQ(decode(0, out), 0x34206);
}

TEST_F(CompressedFile, MatchesBeforeTheBlockStartAndStreamsThatRunOutAreRefused) {
  std::string image = tableLikeBytes(2 * 8192, 51);
  TableEncoding encoding = testEncoding();
  // Slot 5 now means distance 0, a copy from the byte about to be written. Block 1 uses it after
  // three tokens, while block 0 starts with a match when nothing has been written yet. Both get
  // the same code.
  encoding.distances[5] = 0;
  encoding.editTokens = [](uint32_t block, std::vector<BlockToken>& tokens) {
    if (block == 0) tokens.insert(tokens.begin(), varnholt::testing::matchToken(0, 3));
    if (block == 1) tokens.insert(tokens.begin() + 3, varnholt::testing::matchToken(5, 4));
  };
  ASSERT_EQ(open(varnholt::testing::encodeTableFile(image, encoding).file), 0);
  std::string out;
  EXPECT_EQ(decode(0, out), 0x35d06);
  EXPECT_EQ(decode(1, out), 0x35d06);

  // Literals only, with the second half of the block's symbols left out: the reader
  // meets the end of the stored bytes long before the block is full.
  TableEncoding cut = testEncoding();
  cut.useMatches = false;
  cut.editTokens = [](uint32_t, std::vector<BlockToken>& tokens) { tokens.resize(tokens.size() / 2); };
  // 16 equally likely values take about 4 bits each, so the 4096 literals kept fill about 2 KB and
  // the input ends with the block half full.
  ASSERT_EQ(open(varnholt::testing::encodeTableFile(randomBytes(8192, 52, 16), cut).file), 0);
  EXPECT_EQ(decode(0, out), 0x35e06);
}

// Lengths 1, 2, ..., 30, 31, 31: every code but the last ends in its first 0 bit.
TEST(PrefixCode, CodesOfUpTo31BitsDecodeThroughTheTree) {
  uint8_t lengths[32];
  for (int s = 0; s < 30; ++s) lengths[s] = static_cast<uint8_t>(s + 1);
  // The second 31 completes the code: 1/2 + 1/4 + ... + 2^-30 + 2 * 2^-31 = 1.
  lengths[30] = lengths[31] = 31;
  std::vector<int16_t> table(DECODE_TABLE_SIZE);
  ASSERT_EQ(buildHuffmanTable(table.data(), DECODE_TABLE_SIZE, lengths, 32, DECODE_FIRST_LEVEL_BITS), 0);
  std::vector<std::pair<uint32_t, int>> bits;
  for (int s = 0; s < 32; ++s) {
    // Symbol s is s ones and a 0, so symbol 2 is 110. Symbol 31 is 31 ones with no 0 after them,
    // the same length as symbol 30.
    uint32_t ones = s < 31 ? uint32_t(std::min(s, 30)) : 31;
    bits.push_back({(1u << ones) - 1, int(ones)});
    if (s < 31) bits.push_back({0, 1});
  }
  std::string bytes = varnholt::testing::packBits(bits);
  BitReader reader = makeBitReader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // The symbols are read back to back, so a code consumed with the wrong length also upsets those
  // after it.
  for (int s = 0; s < 32; ++s) EXPECT_EQ(decodeSymbol(table.data(), DECODE_FIRST_LEVEL_BITS, reader), s);
  EXPECT_FALSE(reader.overrun);

  struct Case {
    std::vector<uint8_t> lengths;
    int result;
  };
  // Complete codes such as {1, 0, 2, 2}, with 1/2 + 1/4 + 1/4 = 1, are accepted. Two incomplete
  // ones are accepted as well: no symbols at all, and a lone symbol of length 1. A lone length 2
  // is not, nor is a length above 31.
  const Case cases[] = {
      {{0, 0, 0}, 0}, {{0, 1, 0}, 0}, {{0, 2, 0}, -1}, {{1, 1}, 0}, {{1, 1, 1}, -1},
      {{1, 2}, -1},   {{2, 2, 2, 2}, 0}, {{32, 1, 1}, -1}, {{1, 0, 2, 2}, 0},
  };
  for (const Case& c : cases) {
    // The table is not cleared between cases, so each build must work over what the previous one
    // left.
    EXPECT_EQ(buildHuffmanTable(table.data(), DECODE_TABLE_SIZE, c.lengths.data(), int(c.lengths.size()), 8), c.result);
  }
}

}  // namespace
