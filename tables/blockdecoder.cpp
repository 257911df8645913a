// The shared block decoder: reads a block's stored bytes and undoes the one-code LZ77
// (literals and matches over 24 distance slots), never outside its buffers.
#include <algorithm>
#include <cstring>
#include <new>

#include "tables/decompress.h"

namespace varnholt::tables {

namespace {

constexpr int LENGTH_CODE_BITS = 5;            // low bits of a match symbol
constexpr uint32_t LONGEST_SHORT_LENGTH_CODE = 14;  // codes up to this copy code + 1 bytes
constexpr uint32_t LONG_LENGTH_BASE = 14;           // a long match copies 2^k + this + extra
constexpr uint32_t SHORT_COPY = 32;                 // shorter matches are copied byte by byte

bool hasMarker(const TableDecoderState* state) { return state != nullptr && state->marker == DECODER_STATE_MAGIC; }

// Copies up to length bytes from distance back, stopping at end; returns what is left.
uint32_t copyMatch(uint8_t* output, int32_t& position, int32_t end, uint32_t distance, uint32_t length) {
  uint32_t take = std::min(length, static_cast<uint32_t>(end - position));
  // A short distance repeats the bytes just written. Copies from the match's source
  // stay clear of their target, and each one doubles the repeated stretch: done is
  // always a multiple of the distance, so the source lines up with the pattern.
  uint8_t* target = output + position;
  const uint8_t* source = target - distance;
  if (take < SHORT_COPY) {
    for (uint32_t i = 0; i < take; ++i) target[i] = source[i];
    position += static_cast<int32_t>(take);
    return length - take;
  }
  for (uint32_t done = 0; done < take;) {
    uint32_t chunk = std::min(distance + done, take - done);
    std::memcpy(target + done, source, chunk);
    done += chunk;
  }
  position += static_cast<int32_t>(take);
  return length - take;
}

int decodeLzHuffman(const CompressedTableInfo& info, TableDecoderState& state, int32_t end) {
  if (state.outputPosition == 0) {
    state.reader = makeBitReader(state.input, uint64_t(state.compressedLength) + DECODER_INPUT_SPARE);
    state.pendingMatchLength = 0;
  }
  BitReader& reader = state.reader;
  uint8_t* output = state.output;
  int32_t position = state.outputPosition;
  state.pendingMatchLength = copyMatch(output, position, end, state.matchDistance, state.pendingMatchLength);
  while (position < end) {
    int symbol = decodeSymbol(info.decodeTable, DECODE_FIRST_LEVEL_BITS, reader);
    if (symbol < TABLE_LITERALS) {
      if (reader.overrun) return TB_INPUT_OVERRUN;
      output[position++] = static_cast<uint8_t>(symbol);
      continue;
    }
    uint32_t slot = static_cast<uint32_t>(symbol - TABLE_LITERALS) >> LENGTH_CODE_BITS;
    uint32_t lengthCode = static_cast<uint32_t>(symbol - TABLE_LITERALS) & ((1u << LENGTH_CODE_BITS) - 1);
    uint32_t length = lengthCode + 1;
    if (lengthCode > LONGEST_SHORT_LENGTH_CODE) {
      int extraBits = static_cast<int>(lengthCode - LONGEST_SHORT_LENGTH_CODE);
      length = (1u << extraBits) + LONG_LENGTH_BASE + readBits(reader, extraBits);
    }
    if (reader.overrun) return TB_INPUT_OVERRUN;
    uint32_t distance = info.matchDistances[slot];
    if (distance == 0 || distance > static_cast<uint32_t>(position)) return TB_MATCH_DISTANCE;
    uint32_t rest = copyMatch(output, position, end, distance, length);
    if (rest != 0) {
      state.matchDistance = distance;
      state.pendingMatchLength = rest;
    }
  }
  state.outputPosition = position;
  return 0;
}

}  // namespace

int initDecoderState(TableDecoderState* state, uint8_t* output, int size) {
  if (state == nullptr) return TB_INIT_NO_STATE;
  state->marker = DECODER_STATE_MAGIC;
  state->output = output;
  state->outputCapacity = output == nullptr ? 0 : std::max(size, 0);
  state->currentBlock = -1;
  state->expectedSize = 0;
  state->compressedLength = 0;
  state->producedSize = -1;
  state->outputPosition = 0;
  state->matchDistance = 0;
  state->pendingMatchLength = 0;
  return 0;
}

int allocateDecodeBlock(std::unique_ptr<TableDecoderState>* result, int blockSize) {
  if (result == nullptr) return TB_ALLOCATE_NO_HOLDER;
  result->reset();
  if (blockSize < 1 || blockSize > static_cast<int>(TABLE_BLOCK_SIZE)) return TB_DECODER_INIT;
  std::unique_ptr<TableDecoderState> state(new (std::nothrow) TableDecoderState);
  if (!state) return TB_NO_MEMORY_DECODER;
  if (initDecoderState(state.get(), nullptr, 0) != 0) return TB_DECODER_INIT;
  *result = std::move(state);
  return 0;
}

int readCompressedBlock(TableDecoderState* state, const CompressedTableInfo& info, std::FILE* stream, uint32_t block) {
  if (!hasMarker(state)) return TB_READ_NO_MARKER;
  // Until this read succeeds there is no block to decode.
  state->currentBlock = -1;
  state->expectedSize = 0;
  if (block >= info.blockCount) return TB_BLOCK_INDEX;
  int32_t size = block == info.blockCount - 1 ? info.lastBlockSize : info.blockSize;
  uint64_t offset = getBlockOffset(info, block);
  uint64_t length = getBlockOffset(info, block + 1) - offset;
  if (length == 0 || length > TABLE_BLOCK_SIZE || size > state->outputCapacity) return TB_BLOCK_STORED_LENGTH;
  if (!seekTableFile(stream, offset)) return TB_BLOCK_SEEK;
  if (readTableFile(stream, state->input, length) != length) return TB_BLOCK_READ_SHORT;
  std::memset(state->input + length, 0, DECODER_INPUT_SPARE);
  state->currentBlock = block;
  state->expectedSize = size;
  state->compressedLength = static_cast<int32_t>(length);
  state->pendingMatchLength = 0;
  if (length == static_cast<uint64_t>(size)) {
    // Stored raw.
    std::memcpy(state->output, state->input, length);
    state->outputPosition = size;
    state->producedSize = size;
  } else {
    state->outputPosition = 0;
    state->producedSize = 0;
  }
  return 0;
}

int decodeBlock(TableDecoderState* state, const CompressedTableInfo& info, int size) {
  if (!hasMarker(state)) return TB_DECODE_NO_MARKER;
  if (size < 1 || size > state->expectedSize) return TB_DECODE_SIZE;
  if (state->outputPosition >= size) return 0;
  int code = decodeLzHuffman(info, *state, size);
  if (code != 0) {
    // A broken block is not resumed.
    state->currentBlock = -1;
    state->expectedSize = 0;
  }
  return code;
}

}  // namespace varnholt::tables
