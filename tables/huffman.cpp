#include "tables/huffman.h"

#include <algorithm>

namespace varnholt::tables {

namespace {

// Marks a decode-table entry that no code reaches yet; a complete code leaves none.
constexpr int16_t UNASSIGNED_ENTRY = INT16_MIN;

constexpr int PRE_LENGTH_COUNT = 128;
constexpr int RUN_CODE_SYMBOLS = 64;
constexpr int RUN_CODE_FIRST_LEVEL_BITS = 8;
constexpr int RUN_CODE_TABLE_SIZE = (1 << RUN_CODE_FIRST_LEVEL_BITS) + 2 * RUN_CODE_SYMBOLS;
constexpr int PRE_LENGTH_WIDTH_BITS = 5;
constexpr int ZERO_RUN_BITS = 4;
constexpr int FIRST_RUN_SYMBOL = 32;     // symbols of code A from here on start a run
constexpr int SHORT_RUN_COUNTS = 32;     // symbols of code B below this are the count
constexpr int LONG_RUN_BASE = 31;        // a long count is 2^k + extra + this
constexpr int MAX_RUN_EXTRA_BITS = 10;   // more could not stay within 1024 lengths
constexpr int RUN_MINIMUM = 2;           // a run writes its count plus this many lengths

// Places one code longer than the first level in the tree behind its first-level entry.
bool placeLongCode(int16_t* table, int tableSize, int& nextFree, uint32_t code, int length,
                   int firstLevelBits, int symbol) {
  int index = static_cast<int>(code >> (length - firstLevelBits));
  for (int bit = length - firstLevelBits - 1; bit >= 0; --bit) {
    if (table[index] == UNASSIGNED_ENTRY) {
      if (nextFree + 2 > tableSize) return false;
      table[nextFree] = table[nextFree + 1] = UNASSIGNED_ENTRY;
      table[index] = static_cast<int16_t>(-nextFree);
      nextFree += 2;
    } else if (table[index] >= 0) {
      return false;  // a shorter code is a prefix of this one
    }
    index = -table[index] + static_cast<int>((code >> bit) & 1);
  }
  if (table[index] != UNASSIGNED_ENTRY) return false;
  table[index] = static_cast<int16_t>(symbol);
  return true;
}

}  // namespace

BitReader makeBitReader(const uint8_t* data, uint64_t size) { return BitReader{data, size, 0, 0, 0, false}; }

int buildHuffmanTable(int16_t* table, int tableSize, const uint8_t* lengths, int symbols, int firstLevelBits) {
  const int firstLevelSize = 1 << firstLevelBits;
  int lengthCount[MAX_CODE_LENGTH + 1] = {};
  int lastSymbol = 0;
  for (int symbol = 0; symbol < symbols; ++symbol) {
    if (lengths[symbol] > MAX_CODE_LENGTH) return -1;
    ++lengthCount[lengths[symbol]];
    if (lengths[symbol] != 0) lastSymbol = symbol;
  }
  int used = symbols - lengthCount[0];
  if (used <= 1) {
    // No code, or one symbol: every lookup gives it and takes no bits.
    if (used == 1 && lengths[lastSymbol] != 1) return -1;
    std::fill(table, table + firstLevelSize, static_cast<int16_t>(lastSymbol << DECODE_ENTRY_LENGTH_BITS));
    return 0;
  }
  // Kraft: the lengths of a complete code fill the code space exactly.
  uint64_t space = 0;
  for (int length = 1; length <= MAX_CODE_LENGTH; ++length)
    space += static_cast<uint64_t>(lengthCount[length]) << (MAX_CODE_LENGTH - length);
  if (space != uint64_t{1} << MAX_CODE_LENGTH) return -1;

  // Canonical codes: shorter first, within a length in symbol order.
  lengthCount[0] = 0;
  uint32_t nextCode[MAX_CODE_LENGTH + 1] = {};
  uint32_t code = 0;
  for (int length = 1; length <= MAX_CODE_LENGTH; ++length) {
    code = (code + static_cast<uint32_t>(lengthCount[length - 1])) << 1;
    nextCode[length] = code;
  }
  std::fill(table, table + firstLevelSize, UNASSIGNED_ENTRY);
  int nextFree = firstLevelSize;
  for (int symbol = 0; symbol < symbols; ++symbol) {
    int length = lengths[symbol];
    if (length == 0) continue;
    uint32_t symbolCode = nextCode[length]++;
    if (length <= firstLevelBits) {
      int first = static_cast<int>(symbolCode << (firstLevelBits - length));
      int last = static_cast<int>((symbolCode + 1) << (firstLevelBits - length));
      std::fill(table + first, table + last,
                static_cast<int16_t>(symbol << DECODE_ENTRY_LENGTH_BITS | length));
    } else if (!placeLongCode(table, tableSize, nextFree, symbolCode, length, firstLevelBits, symbol)) {
      return -1;
    }
  }
  // A complete code reaches every entry; a lookup must never meet an empty one.
  if (std::find(table, table + nextFree, UNASSIGNED_ENTRY) != table + nextFree) return -1;
  return 0;
}

namespace {

int readPreLengths(BitReader& reader, uint8_t* lengths, int n) {
  std::fill(lengths, lengths + n, 0);
  if (readBits(reader, 1) == 1) return 0;
  int width = static_cast<int>(readBits(reader, PRE_LENGTH_WIDTH_BITS));
  int position = 0;
  while (position < n) {
    uint32_t value = readBits(reader, width);
    if (value > MAX_CODE_LENGTH) return -1;
    lengths[position++] = static_cast<uint8_t>(value);
    if (value == 0) {
      int zeros = static_cast<int>(readBits(reader, ZERO_RUN_BITS));
      if (position + zeros > n) return -1;
      position += zeros;  // already zero
    }
    if (reader.overrun) return -1;
  }
  return 0;
}

int readRunCount(const int16_t* runCode, BitReader& reader) {
  int symbol = decodeSymbol(runCode, RUN_CODE_FIRST_LEVEL_BITS, reader);
  if (symbol < SHORT_RUN_COUNTS) return symbol;
  int extraBits = symbol - SHORT_RUN_COUNTS;
  if (extraBits > MAX_RUN_EXTRA_BITS) return -1;
  return (1 << extraBits) + static_cast<int>(readBits(reader, extraBits)) + LONG_RUN_BASE;
}

}  // namespace

int readCodeLengths(BitReader& reader, uint8_t* lengths, int n) {
  if (n <= PRE_LENGTH_COUNT) return readPreLengths(reader, lengths, n);
  std::fill(lengths, lengths + n, 0);
  if (readBits(reader, 1) == 1) return 0;
  uint8_t preLengths[PRE_LENGTH_COUNT];
  if (readPreLengths(reader, preLengths, PRE_LENGTH_COUNT) != 0) return -1;
  int16_t lengthCode[RUN_CODE_TABLE_SIZE];
  int16_t runCode[RUN_CODE_TABLE_SIZE];
  if (buildHuffmanTable(lengthCode, RUN_CODE_TABLE_SIZE, preLengths, RUN_CODE_SYMBOLS, RUN_CODE_FIRST_LEVEL_BITS) != 0 ||
      buildHuffmanTable(runCode, RUN_CODE_TABLE_SIZE, preLengths + RUN_CODE_SYMBOLS, RUN_CODE_SYMBOLS,
                        RUN_CODE_FIRST_LEVEL_BITS) != 0)
    return -1;
  int position = 0;
  while (position < n) {
    int symbol = decodeSymbol(lengthCode, RUN_CODE_FIRST_LEVEL_BITS, reader);
    if (symbol < FIRST_RUN_SYMBOL) {
      lengths[position++] = static_cast<uint8_t>(symbol);
    } else {
      int count = readRunCount(runCode, reader);
      if (count < 0 || position + count + RUN_MINIMUM > n) return -1;
      std::fill(lengths + position, lengths + position + count + RUN_MINIMUM,
                static_cast<uint8_t>(symbol - FIRST_RUN_SYMBOL));
      position += count + RUN_MINIMUM;
    }
    if (reader.overrun) return -1;
  }
  return 0;
}

}  // namespace varnholt::tables
