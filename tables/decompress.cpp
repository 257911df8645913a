/*
 * Turns the header of a compressed table file into the state needed to find and decode its blocks.
 * openCompressedTable first reads the fixed part and bounds its sizes by the file and the caller's
 * limit, then loads the whole header, checks its CRC and unpacks the block table and the code
 * lengths. fillBlockOffsets condenses the stored lengths into samples and deltas, and
 * getBlockOffset reverses that, so both must choose the same sample for a block.
 */
#include "tables/decompress.h"

#include <array>
#include <cstring>
#include <new>

namespace varnholt::tables {

namespace {

constexpr uint32_t CRC_POLYNOMIAL = 0xEDB88320u;
// Offsets count from the start of the file: this word directly follows the banner, and the format
// word ends the 80 fixed bytes. The block size exponent and slot count are single bytes, the other
// fields big-endian words.
constexpr int HEADER_SIZE_OFFSET = 64;
constexpr int LOG2_BLOCK_SIZE_OFFSET = 70;
constexpr int SLOT_COUNT_OFFSET = 71;
constexpr int BLOCK_COUNT_OFFSET = 72;
constexpr int FORMAT_WORD_OFFSET = 76;
// These bytes lie between the fixed part and the block table; they are skipped, yet the header CRC
// covers them.
constexpr int UNUSED_BYTES_PER_BLOCK = 8;
constexpr int HEADER_CRC_SIZE = 4;

// The polynomial is applied after a shift that dropped a 0 bit, which sets this CRC
// apart from the common one.
constexpr std::array<uint32_t, 256> buildCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) {
      bool droppedOne = (value & 1) != 0;
      value >>= 1;
      if (!droppedOne) value ^= CRC_POLYNOMIAL;
    }
    table[i] = value;
  }
  return table;
}

constexpr std::array<uint32_t, 256> CRC_TABLE = buildCrcTable();
// Index 0 drops eight 0 bits, so the polynomial enters at every step; 255 drops eight 1 bits, so
// it never does and 0 remains.
static_assert(CRC_TABLE[0] == 0x2D02EF8Du && CRC_TABLE[255] == 0);

#ifdef VARNHOLT_TABLE_BANNER_BYTES
constexpr uint8_t BUILT_IN_BANNER[TABLE_BANNER_SIZE] = {VARNHOLT_TABLE_BANNER_BYTES};
constexpr const uint8_t* BUILT_IN_BANNER_POINTER = BUILT_IN_BANNER;
#else
constexpr const uint8_t* BUILT_IN_BANNER_POINTER = nullptr;
#endif

uint32_t readBigEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// Running block offsets from the stored lengths: first the samples (every 16th block
// and the end once more), then each block's delta from its nearer sample.
void fillBlockOffsets(CompressedTableInfo& info, const uint32_t* storedLengths, uint64_t firstBlockOffset) {
  const uint32_t blocks = info.blockCount;
  uint64_t offset = firstBlockOffset;
  for (uint64_t block = 0; block <= blocks; ++block) {
    if (block % OFFSET_SAMPLE_SPACING == 0) info.offsetSamples[block / OFFSET_SAMPLE_SPACING] = offset;
    if (block < blocks) offset += storedLengths[block];
  }
  // Blocks 8..15 of the last group need a sample after them. With 40 blocks, samples 0..2 belong
  // to blocks 0, 16 and 32, and sample 3 holds the end.
  info.offsetSamples[blocks / OFFSET_SAMPLE_SPACING + 1] = offset;
  offset = firstBlockOffset;
  for (uint64_t block = 0; block <= blocks; ++block) {
    uint64_t group = block / OFFSET_SAMPLE_SPACING;
    bool fromNext = (block & (OFFSET_SAMPLE_SPACING / 2)) != 0;
    // A delta spans at most 8 blocks of at most 65536 bytes, so 32 bits suffice. With 100-byte
    // blocks from offset 1000, block 10 starts at 2000 and stores 2600 - 2000 = 600.
    info.offsetDeltas[block] = static_cast<uint32_t>(fromNext ? info.offsetSamples[group + 1] - offset
                                                              : offset - info.offsetSamples[group]);
    if (block < blocks) offset += storedLengths[block];
  }
}

}  // namespace

const uint8_t* tableBanner = BUILT_IN_BANNER_POINTER;

uint32_t computeTableCrc(const uint8_t* data, uint64_t length) {
  // Starting from 0 still makes leading zero bytes count, because table entry 0 is not 0.
  uint32_t crc = 0;
  for (uint64_t i = 0; i < length; ++i) crc = CRC_TABLE[(crc ^ data[i]) & 255] ^ (crc >> 8);
  return crc;
}

// Accepts 0..blockCount without checking the range.
uint64_t getBlockOffset(const CompressedTableInfo& info, uint32_t block) {
  uint32_t group = block / OFFSET_SAMPLE_SPACING;
  if ((block & (OFFSET_SAMPLE_SPACING / 2)) == 0) return info.offsetSamples[group] + info.offsetDeltas[block];
  return info.offsetSamples[group + 1] - info.offsetDeltas[block];
}

int openCompressedTable(std::unique_ptr<CompressedTableInfo>* result, std::FILE* stream, uint64_t maxBlockCount) {
  if (result == nullptr) return TB_OPEN_NO_HOLDER;
  // The holder is emptied first, so a failed open also drops the state it held before.
  result->reset();
  uint8_t fixed[TABLE_HEADER_FIXED_SIZE];
  if (readTableFile(stream, fixed, sizeof fixed) != sizeof fixed) return TB_HEADER_SHORT;
  if (tableBanner == nullptr || std::memcmp(fixed, tableBanner, TABLE_BANNER_SIZE) != 0) return TB_BANNER_MISMATCH;
  const uint64_t headerSize = readBigEndian32(fixed + HEADER_SIZE_OFFSET);
  const int log2BlockSize = fixed[LOG2_BLOCK_SIZE_OFFSET];
  // The minimum of 84 covers the fixed part and the CRC, which keeps the later subtractions from
  // headerSize from wrapping.
  if (log2BlockSize > TABLE_MAX_LOG2_BLOCK_SIZE || headerSize < TABLE_MIN_HEADER_SIZE)
    return TB_HEADER_SIZE_OR_BLOCK_BITS;
  if (fixed[SLOT_COUNT_OFFSET] != TABLE_MATCH_SLOTS) return TB_SLOT_COUNT;
  if (readBigEndian32(fixed + FORMAT_WORD_OFFSET) != TABLE_FORMAT_WORD) return TB_FORMAT_WORD;

  // Every size is checked against the file and the table before anything is allocated.
  const uint32_t blockCount = readBigEndian32(fixed + BLOCK_COUNT_OFFSET);
  const int64_t fileLength = tableFileLength(stream);
  // The sign is tested before the cast, which would turn a failure into a huge length.
  if (fileLength < 0 || headerSize > static_cast<uint64_t>(fileLength)) return TB_HEADER_REST_SHORT;
  const uint64_t blockTableStart = TABLE_HEADER_FIXED_SIZE + uint64_t{UNUSED_BYTES_PER_BLOCK} * blockCount;
  // One length per block, the last block's size and 24 distances, packed without gaps. For 100
  // blocks and 13 bits: 13 * 125 = 1625 bits, or 204 bytes, so the table starts at 880 and the
  // code lengths at 1084.
  const uint64_t blockTableBits = uint64_t(log2BlockSize) * (uint64_t{blockCount} + 1 + TABLE_MATCH_SLOTS);
  const uint64_t codeLengthStart = blockTableStart + (blockTableBits + 7) / 8;
  const uint64_t checkedEnd = headerSize - HEADER_CRC_SIZE;
  // At least one byte must remain for the code lengths before the CRC.
  if (blockCount == 0 || blockCount > maxBlockCount || codeLengthStart >= checkedEnd) return TB_HEADER_LAYOUT;

  std::unique_ptr<uint8_t[]> header(new (std::nothrow) uint8_t[headerSize]);
  if (!header) return TB_NO_MEMORY_HEADER;
  // The CRC runs from byte 0, so the fixed part has to be in the buffer too.
  std::memcpy(header.get(), fixed, sizeof fixed);
  const size_t rest = static_cast<size_t>(headerSize - TABLE_HEADER_FIXED_SIZE);
  if (readTableFile(stream, header.get() + TABLE_HEADER_FIXED_SIZE, rest) != rest) return TB_HEADER_REST_SHORT;
  if (computeTableCrc(header.get(), checkedEnd) != readBigEndian32(header.get() + checkedEnd)) return TB_HEADER_CRC;

  std::unique_ptr<uint32_t[]> storedLengths(new (std::nothrow) uint32_t[uint64_t{blockCount} + 1]);
  if (!storedLengths) return TB_NO_MEMORY_WORK;
  std::unique_ptr<CompressedTableInfo> info(new (std::nothrow) CompressedTableInfo);
  if (!info) return TB_NO_MEMORY_INFO;
  info->offsetSamples.reset(new (std::nothrow) uint64_t[blockCount / OFFSET_SAMPLE_SPACING + 2]);
  info->offsetDeltas.reset(new (std::nothrow) uint32_t[uint64_t{blockCount} + 1]);
  if (!info->offsetSamples || !info->offsetDeltas) return TB_NO_MEMORY_INFO;
  info->log2BlockSize = log2BlockSize;
  info->blockSize = 1 << log2BlockSize;
  info->blockCount = blockCount;

  // The block table: the stored lengths, the last block's size (0 standing for a whole
  // block), then the match distances as they are.
  BitReader reader = makeBitReader(header.get() + blockTableStart, checkedEnd - blockTableStart);
  for (uint64_t i = 0; i <= blockCount; ++i) {
    uint32_t value = readBits(reader, log2BlockSize);
    // A whole block does not fit the field: 13 bits end at 8191, so 0 means 8192.
    storedLengths[i] = value == 0 ? uint32_t(info->blockSize) : value;
  }
  for (uint32_t& distance : info->matchDistances) distance = readBits(reader, log2BlockSize);
  info->lastBlockSize = static_cast<int32_t>(storedLengths[blockCount]);

  uint8_t codeLengths[TABLE_SYMBOLS];
  // The code lengths start on a byte boundary, so a new reader drops the padding bits of the block
  // table.
  reader = makeBitReader(header.get() + codeLengthStart, checkedEnd - codeLengthStart);
  if (readCodeLengths(reader, codeLengths, TABLE_SYMBOLS) != 0) return TB_CODE_LENGTHS;
  if (buildHuffmanTable(info->decodeTable, DECODE_TABLE_SIZE, codeLengths, TABLE_SYMBOLS,
                        DECODE_FIRST_LEVEL_BITS) != 0)
    return TB_BLOCK_CODE;

  // The first block follows the header directly; the extra last entry of storedLengths is a size,
  // not a stored length, and is not added.
  fillBlockOffsets(*info, storedLengths.get(), headerSize);
  if (getBlockOffset(*info, blockCount) > static_cast<uint64_t>(fileLength)) return TB_BLOCKS_PAST_END;
  *result = std::move(info);
  return 0;
}

}  // namespace varnholt::tables
