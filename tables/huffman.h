// Bit streams and canonical prefix codes of the compressed table files: the bit reader,
// the two-level decode tables and the code-length stream of a file's header. Pure
// functions over buffers the caller owns; no state of their own.
#pragma once

#include <cstdint>

namespace varnholt::tables {

// Reads bits most significant first from bytes [data, data + size). Bits past the end
// read as zeros, so a look-ahead never leaves the buffer; taking them sets overrun,
// which callers treat as a broken stream.
struct BitReader {
  const uint8_t* data;
  uint64_t size;      // bytes that may be read
  uint64_t nextByte;  // first byte not yet in the window
  uint64_t window;    // valid bits at the top
  int windowBits;
  bool overrun;
};

BitReader makeBitReader(const uint8_t* data, uint64_t size);

// The next count (0..32) bits without taking them.
inline uint32_t peekBits(BitReader& reader, int count) {
  if (reader.windowBits <= 56) {
    if (reader.nextByte + 8 <= reader.size) {
      // Eight bytes at once; the bits of a byte that only partly fits are set again,
      // to the same values, by the next refill.
      uint64_t chunk = 0;
      for (int i = 0; i < 8; ++i) chunk = chunk << 8 | reader.data[reader.nextByte + i];
      reader.window |= chunk >> reader.windowBits;
      reader.nextByte += static_cast<uint64_t>(63 - reader.windowBits) >> 3;
      reader.windowBits |= 56;
    } else {
      while (reader.windowBits <= 56) {
        uint64_t byte = reader.nextByte < reader.size ? reader.data[reader.nextByte] : 0;
        ++reader.nextByte;
        reader.window |= byte << (56 - reader.windowBits);
        reader.windowBits += 8;
      }
    }
  }
  return count == 0 ? 0 : static_cast<uint32_t>(reader.window >> (64 - count));
}

inline void skipBits(BitReader& reader, int count) {
  reader.window = count == 64 ? 0 : reader.window << count;
  reader.windowBits -= count;
  // The bytes taken so far end at nextByte - windowBits / 8.
  if (reader.nextByte * 8 - static_cast<uint64_t>(reader.windowBits) > reader.size * 8) reader.overrun = true;
}

inline uint32_t readBits(BitReader& reader, int count) {
  uint32_t value = peekBits(reader, count);
  skipBits(reader, count);
  return value;
}

// Code lengths run from 1 to this; 0 leaves a symbol out of the code.
constexpr int MAX_CODE_LENGTH = 31;
// Decode-table entries at or above 0 on the first level: symbol << 5 | code length.
constexpr int DECODE_ENTRY_LENGTH_BITS = 5;

// Fills a decode table of tableSize entries (2^firstLevelBits first-level entries, then
// tree nodes) with the canonical code of the lengths. Returns 0, or -1 when the lengths
// exceed the limit or do not form a complete code (all lengths 0, and one single length
// 1, are the two codes that read no bits).
int buildHuffmanTable(int16_t* table, int tableSize, const uint8_t* lengths, int symbols, int firstLevelBits);

// The next symbol of a table built by buildHuffmanTable.
inline int decodeSymbol(const int16_t* table, int firstLevelBits, BitReader& reader) {
  int entry = table[peekBits(reader, firstLevelBits)];
  if (entry >= 0) {
    skipBits(reader, entry & ((1 << DECODE_ENTRY_LENGTH_BITS) - 1));
    return entry >> DECODE_ENTRY_LENGTH_BITS;
  }
  skipBits(reader, firstLevelBits);
  do {
    entry = table[-entry + static_cast<int>(readBits(reader, 1))];
  } while (entry < 0);
  return entry;
}

// Reads n code lengths: up to 128 as width-coded values with zero runs, 1024 through the
// two 64-symbol codes those define. Returns 0, or -1 on a broken stream.
int readCodeLengths(BitReader& reader, uint8_t* lengths, int n);

}  // namespace varnholt::tables
