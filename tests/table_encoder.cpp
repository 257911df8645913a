/*
 * Turns a plain table image into a compressed file in two passes. The first splits each distinct
 * block into literals and matches and counts symbols over the whole image; the second packs the
 * blocks with one Huffman code built from those counts, keeping a block plain when packing does
 * not shorten it. The header is assembled afterwards, because it needs the stored lengths and the
 * code lengths, and its checksum is written last over the finished bytes. Codes are canonical, so
 * their lengths alone describe them, and those lengths are themselves compressed with two smaller
 * codes of the same construction.
 */
#include "tests/table_encoder.h"

#include <algorithm>
#include <map>
#include <queue>
#include <cstdio>
#include <cstdlib>

namespace varnholt::testing {

namespace {

// The encoder also serves a benchmark built without exceptions.
[[noreturn]] void encoderFailure(const char* message) {
  std::fprintf(stderr, "table encoder: %s\n", message);
  std::abort();
}

// Fills each byte from its top bit down: put(5, 3) on an empty writer gives 1010 0000, or 0xA0. A
// count of 0 writes nothing, so tokens without extra bits need no special case.
class BitWriter {
 public:
  void put(uint32_t value, int count) {
    for (int bit = count - 1; bit >= 0; --bit) {
      if (used_ == 0) bytes_.push_back(0);
      if ((value >> bit) & 1) bytes_.back() |= static_cast<char>(0x80 >> used_);
      used_ = (used_ + 1) % 8;
    }
  }
  // Pads the last byte with zeros.
  std::string take() {
    used_ = 0;
    return std::move(bytes_);
  }

 private:
  std::string bytes_;
  // Bits taken in the last byte, 0 to 7; 0 means that the next bit opens a new byte.
  int used_ = 0;
};

// Lengths of an optimal prefix code for the frequencies; a lone symbol gets length 1.
std::vector<int> huffmanLengths(const std::vector<uint64_t>& frequencies) {
  std::vector<int> lengths(frequencies.size(), 0);
  using Node = std::pair<uint64_t, std::vector<int>>;  // weight, symbols below
  // priority_queue puts its largest element on top, so the reversed comparison brings the lightest
  // node there.
  auto heavier = [](const Node& a, const Node& b) { return a.first > b.first; };
  std::priority_queue<Node, std::vector<Node>, decltype(heavier)> queue(heavier);
  for (size_t s = 0; s < frequencies.size(); ++s)
    if (frequencies[s] > 0) queue.push({frequencies[s], {static_cast<int>(s)}});
  // A lone symbol is never merged, so the loop below would leave its length at 0, which means
  // absent.
  if (queue.size() == 1) lengths[queue.top().second[0]] = 1;
  // Each merge puts the symbols of both nodes one level deeper. Frequencies {5, 2, 1} first join 2
  // and 1, then that pair with 5, giving lengths {1, 2, 2}.
  while (queue.size() > 1) {
    Node a = queue.top();
    queue.pop();
    Node b = queue.top();
    queue.pop();
    for (int s : a.second) ++lengths[s];
    for (int s : b.second) ++lengths[s];
    a.second.insert(a.second.end(), b.second.begin(), b.second.end());
    queue.push({a.first + b.first, a.second});
  }
  // Lengths up to 31 also keep the run symbols of lengthTokens, 32 + length, within the 64 symbols
  // of code A.
  for (int length : lengths)
    if (length > 31) encoderFailure("test data needs a code longer than 31 bits");
  return lengths;
}

struct PrefixCode {
  std::vector<int> lengths;
  std::vector<uint32_t> codes;
  bool readsNoBits;  // no symbol, or a lone one
};

// Canonical assignment: by length, then by symbol, codes counting up.
PrefixCode canonicalCode(const std::vector<int>& lengths) {
  // Lengths {2, 1, 2} are visited as symbols 1, 0, 2 and get the codes 0, 10 and 11. The stable
  // sort keeps symbol order among equal lengths, on which the numbering depends.
  PrefixCode code{lengths, std::vector<uint32_t>(lengths.size(), 0), false};
  std::vector<int> order;
  for (size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s] > 0) order.push_back(static_cast<int>(s));
  code.readsNoBits = order.size() <= 1;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lengths[a] < lengths[b]; });
  uint64_t next = 0;
  int previousLength = 0;
  for (int s : order) {
    // Moving to a longer length appends zero bits to the next free code, so no shorter code is a
    // prefix of it.
    next <<= lengths[s] - previousLength;
    previousLength = lengths[s];
    code.codes[s] = static_cast<uint32_t>(next++);
  }
  return code;
}

void putSymbol(BitWriter& writer, const PrefixCode& code, int symbol) {
  // A lone symbol has length 1 but is written with no bits at all, so the length check applies
  // only to codes that do write bits.
  if (code.lengths.at(symbol) == 0 && !code.readsNoBits) encoderFailure("symbol outside the code");
  if (!code.readsNoBits) writer.put(code.codes[symbol], code.lengths[symbol]);
}

std::vector<BlockToken> tokenize(const std::string& block, const TableEncoding& encoding) {
  std::vector<BlockToken> tokens;
  size_t position = 0;
  while (position < block.size()) {
    size_t bestLength = 0;
    int bestSlot = 0;
    for (int slot = 0; encoding.useMatches && slot < 24; ++slot) {
      size_t distance = encoding.distances[slot];
      // A zero distance marks an unused slot, and one beyond the position would reach before the
      // block; each block thus refers only to itself.
      if (distance == 0 || distance > position) continue;
      size_t length = 0;
      // The source may overlap the match. In "aaaaaa" the first byte is a literal, and distance 1
      // then matches the other five.
      while (position + length < block.size() && block[position + length] == block[position + length - distance])
        ++length;
      // The strict comparison leaves the lowest slot in place when lengths tie.
      if (length > bestLength) {
        bestLength = length;
        bestSlot = slot;
      }
    }
    if (bestLength >= 3) {
      tokens.push_back(matchToken(bestSlot, static_cast<uint32_t>(bestLength)));
      position += bestLength;
    } else {
      tokens.push_back(literalToken(static_cast<uint8_t>(block[position++])));
    }
  }
  return tokens;
}

// The code lengths as symbols of code A (a length, or 32 + length for a run) and
// counts of code B.
struct LengthToken {
  int symbol;
  int countSymbol;  // -1 for a single length
  int countExtraBits;
  uint32_t countExtra;
};

std::vector<LengthToken> lengthTokens(const std::vector<int>& lengths) {
  std::vector<LengthToken> tokens;
  size_t i = 0;
  while (i < lengths.size()) {
    size_t run = 1;
    while (i + run < lengths.size() && lengths[i + run] == lengths[i]) ++run;
    // A run of two becomes two single tokens: this pass writes one and the next pass sees a run of
    // one.
    if (run < 3) {
      tokens.push_back({lengths[i], -1, 0, 0});
      i += 1;
      continue;
    }
    uint32_t count = static_cast<uint32_t>(run - 2);
    if (count < 32) {
      tokens.push_back({32 + lengths[i], static_cast<int>(count), 0, 0});
    } else {
      // Counts from 32 up are split into a power of two and a remainder. A run of 100 zeros has
      // count 98, and 98 - 31 = 67 = 64 + 3, so k is 6: symbol 32, count symbol 38 and the value 3
      // in 6 extra bits.
      int k = 0;
      while ((2u << k) <= count - 31) ++k;
      tokens.push_back({32 + lengths[i], 32 + k, k, count - 31 - (1u << k)});
    }
    i += run;
  }
  return tokens;
}

void writeCodeLengths(BitWriter& writer, const std::vector<int>& lengths) {
  // With no code at all the stream is the single bit 1; otherwise a 0 bit comes first and the
  // lengths follow.
  if (std::all_of(lengths.begin(), lengths.end(), [](int l) { return l == 0; })) {
    writer.put(1, 1);
    return;
  }
  writer.put(0, 1);
  std::vector<LengthToken> tokens = lengthTokens(lengths);
  std::vector<uint64_t> frequencyA(64, 0), frequencyB(64, 0);
  for (const LengthToken& t : tokens) {
    ++frequencyA[t.symbol];
    if (t.countSymbol >= 0) ++frequencyB[t.countSymbol];
  }
  PrefixCode codeA = canonicalCode(huffmanLengths(frequencyA));
  PrefixCode codeB = canonicalCode(huffmanLengths(frequencyB));
  std::vector<int> pre(codeA.lengths);
  pre.insert(pre.end(), codeB.lengths.begin(), codeB.lengths.end());
  // The pre-lengths: width-coded values, a zero followed by how many more zeros.
  writer.put(0, 1);
  // The smallest width that holds the largest pre-length: a maximum of 5 needs 3 bits.
  int width = 0;
  while ((1 << width) <= *std::max_element(pre.begin(), pre.end())) ++width;
  writer.put(static_cast<uint32_t>(width), 5);
  for (size_t i = 0; i < pre.size();) {
    writer.put(static_cast<uint32_t>(pre[i]), width);
    if (pre[i] != 0) {
      ++i;
      continue;
    }
    // A zero carries a four-bit count of further zeros, so one entry covers at most 16. Twenty
    // zeros become a zero with 15 more and a zero with 3 more.
    size_t more = 0;
    while (more < 15 && i + 1 + more < pre.size() && pre[i + 1 + more] == 0) ++more;
    writer.put(static_cast<uint32_t>(more), 4);
    i += 1 + more;
  }
  for (const LengthToken& t : tokens) {
    putSymbol(writer, codeA, t.symbol);
    // The extra bits are written even when code B has a lone symbol and putSymbol adds nothing.
    if (t.countSymbol >= 0) {
      putSymbol(writer, codeB, t.countSymbol);
      writer.put(t.countExtra, t.countExtraBits);
    }
  }
}

}  // namespace

BlockToken literalToken(uint8_t byte) { return {byte, 0, 0}; }

BlockToken matchToken(int slot, uint32_t length) {
  // Lengths 1 to 15 have a code each; longer ones use a power of two and a remainder. Length 40 is
  // 14 + 16 + 10, so k is 4, the length code 18 and the extra value 10 in 4 bits.
  if (length <= 15) return {256 + slot * 32 + static_cast<int>(length - 1), 0, 0};
  int k = 1;
  while ((2u << k) + 14 <= length) ++k;
  return {256 + slot * 32 + 14 + k, k, length - 14 - (1u << k)};
}

EncodedTable encodeTableFile(const std::string& image, const TableEncoding& encoding) {
  const size_t blockSize = size_t{1} << encoding.log2BlockSize;
  return encodeTableBlocks(
      image.size(), [&](uint32_t block) { return image.substr(block * blockSize, blockSize); }, encoding);
}

EncodedTable encodeTableBlocks(uint64_t imageSize, const std::function<std::string(uint32_t)>& blockAt,
                               const TableEncoding& encoding) {
  const uint32_t blockSize = 1u << encoding.log2BlockSize;
  const uint32_t blockCount = static_cast<uint32_t>((imageSize + blockSize - 1) / blockSize);
  // Blocks of equal content (and no edits) are tokenized and packed once.
  std::map<std::string, uint32_t> kinds;
  std::vector<std::string> kindPlain;
  std::vector<std::vector<BlockToken>> kindTokens;
  std::vector<uint32_t> blockKind(blockCount);
  std::vector<uint64_t> frequencies(1024, 0);
  for (uint32_t b = 0; b < blockCount; ++b) {
    std::string plain = blockAt(b);
    // With edits the block number joins the key, so equal blocks stay separate kinds and an edit
    // can change just one of them.
    std::string key = encoding.editTokens ? plain + std::to_string(b) : plain;
    auto [entry, fresh] = kinds.emplace(key, static_cast<uint32_t>(kindPlain.size()));
    if (fresh) {
      kindTokens.push_back(tokenize(plain, encoding));
      // Edits come before the counting below, so that a planted symbol gets a code.
      if (encoding.editTokens) encoding.editTokens(b, kindTokens.back());
      kindPlain.push_back(std::move(plain));
    }
    blockKind[b] = entry->second;
    // Counted per block and not per kind: content that occurs twice weighs twice in the code.
    for (const BlockToken& t : kindTokens[entry->second]) ++frequencies[t.symbol];
  }
  std::vector<int> lengths = huffmanLengths(frequencies);
  PrefixCode code = canonicalCode(lengths);

  std::vector<std::string> kindStored;
  for (size_t kind = 0; kind < kindPlain.size(); ++kind) {
    BitWriter writer;
    for (const BlockToken& t : kindTokens[kind]) {
      putSymbol(writer, code, t.symbol);
      writer.put(t.extra, t.extraBits);
    }
    std::string packed = writer.take();
    if (packed.empty()) packed.push_back('\0');  // a stored length is at least 1
    kindStored.push_back(packed.size() >= kindPlain[kind].size() ? kindPlain[kind] : packed);
  }
  EncodedTable result{};
  result.blockCount = blockCount;
  result.longestCode = *std::max_element(lengths.begin(), lengths.end());
  std::string blocks;
  for (uint32_t b = 0; b < blockCount; ++b) {
    const std::string& stored = kindStored[blockKind[b]];
    blocks += stored;
    result.storedLengths.push_back(static_cast<uint32_t>(stored.size()));
    // A packed block is kept only when strictly shorter, so equality with the plain bytes means
    // the block was stored raw.
    result.raw.push_back(stored == kindPlain[blockKind[b]]);
  }

  BitWriter table;
  const uint32_t mask = blockSize - 1;
  // A stored length lies between 1 and the block size, so the full size can be written as 0: with
  // 13 bits, 8192 & 8191 is 0.
  for (uint32_t length : result.storedLengths) table.put(length & mask, encoding.log2BlockSize);
  uint32_t lastSize = static_cast<uint32_t>(imageSize - uint64_t{blockCount - 1} * blockSize);
  table.put(lastSize & mask, encoding.log2BlockSize);
  for (uint32_t distance : encoding.distances) table.put(distance, encoding.log2BlockSize);
  BitWriter codeLengths;
  // Replacement lengths change only the header; the blocks stay packed with the real code.
  writeCodeLengths(codeLengths, encoding.codeLengths.empty() ? lengths : encoding.codeLengths);
  std::string codeLengthBytes = encoding.codeLengthStream.empty() ? codeLengths.take() : encoding.codeLengthStream;

  std::string header(std::begin(encoding.banner), std::end(encoding.banner));
  header.resize(80, '\0');
  header[70] = static_cast<char>(encoding.log2BlockSize);
  header[71] = 24;
  putBigEndian32(header, 72, blockCount);
  putBigEndian32(header, 76, 0x004001F5);
  header.append(size_t{8} * blockCount, '\0');
  header += table.take();
  header += codeLengthBytes;
  header.append(4, '\0');
  result.headerSize = static_cast<uint32_t>(header.size());
  // The size has to be in place before resealing: resealHeader reads it to find the checksum's
  // position, and the checksum covers it.
  putBigEndian32(header, 64, result.headerSize);
  resealHeader(header);
  result.file = header + blocks;
  return result;
}

std::string packBits(const std::vector<std::pair<uint32_t, int>>& fields) {
  BitWriter writer;
  for (const auto& [value, count] : fields) writer.put(value, count);
  return writer.take();
}

uint32_t bitwiseTableCrc(const uint8_t* data, size_t length) {
  uint32_t crc = 0;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? crc >> 1 : (crc >> 1) ^ 0xEDB88320u;
  }
  return crc;
}

void putBigEndian32(std::string& file, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<char>(value >> (24 - 8 * i));
}

uint32_t getBigEndian32(const std::string& file, size_t offset) {
  uint32_t value = 0;
  // Without the cast a byte of 0x80 or more could be sign-extended where char is signed and
  // overwrite the higher bytes with ones.
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(file[offset + i]);
  return value;
}

void resealHeader(std::string& file) {
  uint32_t headerSize = getBigEndian32(file, 64);
  putBigEndian32(file, headerSize - 4,
                 bitwiseTableCrc(reinterpret_cast<const uint8_t*>(file.data()), headerSize - 4));
}

std::array<uint8_t, 64> testBanner() {
  std::array<uint8_t, 64> banner{};
  const char text[] = "Varnholt test tables: a banner made up for the tests only.";
  std::copy(std::begin(text), std::end(text) - 1, banner.begin());
  // The text has 58 characters without its terminator, so the last six bytes become 0xDA to 0xDF
  // and no part of the banner is left zero.
  for (size_t i = sizeof text - 1; i < banner.size(); ++i) banner[i] = static_cast<uint8_t>(0xA0 + i);
  return banner;
}

}  // namespace varnholt::testing
