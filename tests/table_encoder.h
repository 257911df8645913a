// A writer of compressed table files for the tests, made from the file format's
// description alone (it shares no code with the engine's reader): header, block table,
// code-length stream, canonical prefix codes and a greedy LZ77 over 24 distances.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace varnholt::testing {

// One symbol of the block code with its extra bits.
struct BlockToken {
  int symbol;  // 0..255 a literal; 256 + slot * 32 + length code a match
  int extraBits;
  uint32_t extra;
};

BlockToken literalToken(uint8_t byte);
BlockToken matchToken(int slot, uint32_t length);

struct TableEncoding {
  std::array<uint8_t, 64> banner{};
  int log2BlockSize = 13;
  std::array<uint32_t, 24> distances{1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 32, 48, 64, 96, 128, 256, 512,
                                     1024, 2048, 4096};
  bool useMatches = true;
  // Lets a test change a block's symbols before the code is built (to plant faults).
  std::function<void(uint32_t block, std::vector<BlockToken>& tokens)> editTokens;
  // Header faults: these 1024 code lengths in place of the block code's, or these
  // bytes in place of the whole code-length stream.
  std::vector<int> codeLengths;
  std::string codeLengthStream;
};

struct EncodedTable {
  std::string file;
  uint32_t headerSize;
  uint32_t blockCount;
  std::vector<uint32_t> storedLengths;
  std::vector<bool> raw;
  int longestCode;  // of the block code
};

EncodedTable encodeTableFile(const std::string& image, const TableEncoding& encoding);
// The same for an image given block by block (for images too large to hold).
EncodedTable encodeTableBlocks(uint64_t imageSize, const std::function<std::string(uint32_t block)>& blockAt,
                               const TableEncoding& encoding);

// Bits, most significant first, as (value, count) pairs; the last byte padded with zeros.
std::string packBits(const std::vector<std::pair<uint32_t, int>>& fields);

// The header checksum, computed bit by bit.
uint32_t bitwiseTableCrc(const uint8_t* data, size_t length);
void putBigEndian32(std::string& file, size_t offset, uint32_t value);
uint32_t getBigEndian32(const std::string& file, size_t offset);
// Writes the checksum of bytes 0 .. H-5 into H-4 .. H-1 again after a header edit.
void resealHeader(std::string& file);

// A banner of the tests' own.
std::array<uint8_t, 64> testBanner();

}  // namespace varnholt::testing
