// Compressed table files: the header reader that registration runs once per file, the
// per-file decoding state it returns (read-only afterwards) and the one shared block
// decoder that the block cache drives on a miss, under the table lock. No initialiser:
// the CRC table is built at compile time; tableBanner is set once before registration.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "tables/huffman.h"
#include "tables/tablefile.h"

namespace varnholt::tables {

// Error codes: place * 256 + class; only the class decides the message.
constexpr int TB_ERROR_READ = 2;
constexpr int TB_ERROR_MEMORY = 5;
constexpr int TB_ERROR_BROKEN = 6;
constexpr int TB_ERROR_CALL = 7;
constexpr int tableErrorClass(int code) { return code & 255; }

// openCompressedTable
constexpr int TB_OPEN_NO_HOLDER = 0x28407;
constexpr int TB_HEADER_SHORT = 0x28802;
constexpr int TB_BANNER_MISMATCH = 0x28a02;
constexpr int TB_HEADER_SIZE_OR_BLOCK_BITS = 0x29106;
constexpr int TB_HEADER_LAYOUT = 0x29206;  // no blocks, too many for the table, or tables past the header
constexpr int TB_SLOT_COUNT = 0x29406;
constexpr int TB_FORMAT_WORD = 0x29906;
constexpr int TB_NO_MEMORY_HEADER = 0x29b05;
constexpr int TB_HEADER_REST_SHORT = 0x29f02;
constexpr int TB_HEADER_CRC = 0x2a506;
constexpr int TB_BLOCKS_PAST_END = 0x2a802;  // the blocks end beyond the file: truncated
constexpr int TB_NO_MEMORY_WORK = 0x2b105;
constexpr int TB_NO_MEMORY_INFO = 0x2b905;
constexpr int TB_CODE_LENGTHS = 0x2e606;
constexpr int TB_BLOCK_CODE = 0x2ec06;
// The decoder state
constexpr int TB_INIT_NO_STATE = 0x30f07;
constexpr int TB_ALLOCATE_NO_HOLDER = 0x31f07;
constexpr int TB_NO_MEMORY_DECODER = 0x32205;
constexpr int TB_DECODER_INIT = 0x32507;
// readCompressedBlock
constexpr int TB_READ_NO_MARKER = 0x33307;
constexpr int TB_BLOCK_INDEX = 0x33607;
constexpr int TB_BLOCK_SEEK = 0x34102;
constexpr int TB_BLOCK_STORED_LENGTH = 0x34206;  // outside 1..the input buffer, or too large a block
constexpr int TB_BLOCK_READ_SHORT = 0x34302;
// decodeBlock
constexpr int TB_DECODE_NO_MARKER = 0x35907;
constexpr int TB_DECODE_SIZE = 0x35c07;
constexpr int TB_MATCH_DISTANCE = 0x35d06;  // before the block's start
constexpr int TB_INPUT_OVERRUN = 0x35e06;   // more bits taken than the block holds

constexpr int TABLE_BANNER_SIZE = 64;
constexpr int TABLE_HEADER_FIXED_SIZE = 80;
constexpr int TABLE_MIN_HEADER_SIZE = 84;
constexpr int TABLE_MAX_LOG2_BLOCK_SIZE = 16;
constexpr int TABLE_MATCH_SLOTS = 24;
constexpr uint32_t TABLE_FORMAT_WORD = 0x004001F5;
constexpr int TABLE_SYMBOLS = 1024;        // 256 literals, then 24 slots of 32 length codes
constexpr int TABLE_LITERALS = 256;
constexpr int DECODE_FIRST_LEVEL_BITS = 13;
constexpr int DECODE_TABLE_SIZE = (1 << DECODE_FIRST_LEVEL_BITS) + 2048;
constexpr uint32_t DECODER_STATE_MAGIC = 0x79a3f29d;
constexpr int DECODER_INPUT_SPARE = 4;     // the bit reader may look this far past a block
constexpr int OFFSET_SAMPLE_SPACING = 16;  // blocks per full 64-bit offset

// The 64 bytes every compressed file must begin with: the build's own (null when the
// build was given none, and then every compressed file is refused). Tests set their own.
extern const uint8_t* tableBanner;

// The decoding state of one compressed extent.
struct CompressedTableInfo {
  int16_t decodeTable[DECODE_TABLE_SIZE];
  uint32_t matchDistances[TABLE_MATCH_SLOTS];
  // Block offsets: a full offset every 16 blocks (and the end once more), and per block a
  // distance from the sample before it, or (blocks 8..15 of a group) to the one after.
  std::unique_ptr<uint64_t[]> offsetSamples;
  std::unique_ptr<uint32_t[]> offsetDeltas;
  int32_t log2BlockSize;
  int32_t blockSize;
  int32_t lastBlockSize;
  uint32_t blockCount;
};

// The one block decoder, reused for every block.
struct TableDecoderState {
  uint32_t marker;         // DECODER_STATE_MAGIC once initialised
  uint8_t* output;         // the block buffer of initDecoderState
  int32_t outputCapacity;  // bytes it holds
  int64_t currentBlock;    // -1 before the first block
  int32_t expectedSize;    // uncompressed size of the current block
  int32_t compressedLength;
  int32_t producedSize;    // bytes of the current block in the output (-1 before the first)
  int32_t outputPosition;
  uint32_t matchDistance;  // a match cut at the requested end: where it copies from
  uint32_t pendingMatchLength;
  BitReader reader;
  uint8_t input[TABLE_BLOCK_SIZE + DECODER_INPUT_SPARE];
};

// The header CRC: reflected polynomial 0xEDB88320, register from 0, no final inversion,
// over a table whose polynomial step follows a shifted-out 0 bit.
uint32_t computeTableCrc(const uint8_t* data, uint64_t length);

// Reads and checks the header of the stream (positioned at its start; the caller closes
// it) and builds the file's decoding state. maxBlockCount is the most blocks the table's
// extent can need. Returns 0 and the state, or an error code with nothing allocated.
int openCompressedTable(std::unique_ptr<CompressedTableInfo>* result, std::FILE* stream, uint64_t maxBlockCount);

// The file offset of a block (blockCount gives the end of the last block).
uint64_t getBlockOffset(const CompressedTableInfo& info, uint32_t block);

// Creates the shared decoder state (no output yet). Returns 0 or an error code.
int allocateDecodeBlock(std::unique_ptr<TableDecoderState>* result, int blockSize);
// Points the state at an output buffer of size bytes and forgets the current block.
int initDecoderState(TableDecoderState* state, uint8_t* output, int size);
// Reads a block's stored bytes; a raw block is then already in the output.
int readCompressedBlock(TableDecoderState* state, const CompressedTableInfo& info, std::FILE* stream, uint32_t block);
// Decodes the current block's first size bytes into the output (more on a later call).
int decodeBlock(TableDecoderState* state, const CompressedTableInfo& info, int size);

}  // namespace varnholt::tables
