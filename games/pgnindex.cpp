// The index of a PGN file: one scan in chunks finds where every game starts, so that a
// game is later read on its own with one seek. Positions are 64-bit in both builds, so
// a file of any size is indexed (the explicit 64-bit calls keep i386 from wrapping).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "games/pgn.h"
#include "protocol/inputfile.h"
#include "protocol/log.h"
#include "protocol/text.h"

namespace varnholt::games {

namespace {

// A byte-order mark is no text: a game that follows it still starts the file.
constexpr unsigned char BYTE_ORDER_MARK[3] = {0xEF, 0xBB, 0xBF};

int growOffsets(PgnFile& file) {
  uint64_t capacity = file.offsetCapacity + PGN_OFFSET_GROWTH;
  if (capacity > SIZE_MAX / sizeof file.gameOffsets[0]) return -1;
  void* grown = std::realloc(file.gameOffsets, static_cast<size_t>(capacity * sizeof file.gameOffsets[0]));
  if (grown == nullptr) return -1;
  file.gameOffsets = static_cast<uint64_t*>(grown);
  file.offsetCapacity = capacity;
  return 0;
}

bool startsWithByteOrderMark(const char* bytes, size_t count) {
  return count >= sizeof BYTE_ORDER_MARK && std::memcmp(bytes, BYTE_ORDER_MARK, sizeof BYTE_ORDER_MARK) == 0;
}

}  // namespace

int openPgnFile(PgnFile& file, const char* fileName) {
  int result = PGN_NOT_OPENED;
  file.gameCount = 0;
  file.offsetCapacity = PGN_OFFSET_GROWTH;
  file.stream = nullptr;
  file.fileName = nullptr;
  file.gameOffsets = static_cast<uint64_t*>(std::malloc(PGN_OFFSET_GROWTH * sizeof file.gameOffsets[0]));
  size_t nameLength = std::strlen(fileName);
  file.fileName = static_cast<char*>(std::malloc(nameLength + 1));
  if (file.fileName != nullptr) std::memcpy(file.fileName, fileName, nameLength + 1);
  if (file.gameOffsets != nullptr && file.fileName != nullptr) {
    bool notRegular = false;
    file.stream = protocol::openRegularFile(fileName, &notRegular);
    if (notRegular) {
      protocol::printOrLog("### %s is not a regular file ###\n", fileName);
      result = PGN_REFUSED;
    }
  }
  if (file.stream != nullptr) {
    if (indexPgnFile(file) == 0) return 0;
    result = PGN_REFUSED;
  }
  closePgnFile(file);
  return result;
}

int indexPgnFile(PgnFile& file) {
  file.gameCount = 0;
  std::rewind(file.stream);
  char chunk[PGN_CHUNK_SIZE];
  int state = SCAN_AFTER_BLANK_LINE;
  uint64_t position = 0;
  for (;;) {
    size_t count = std::fread(chunk, 1, sizeof chunk, file.stream);
    size_t skipped = position == 0 && startsWithByteOrderMark(chunk, count) ? sizeof BYTE_ORDER_MARK : 0;
    state = scanPgnChunk(file, state, chunk + skipped, count - skipped, position + skipped);
    position += count;
    if (state == SCAN_FAILED) {
      protocol::printOrLog("### Not enough memory to index %s ###\n", file.fileName);
      return -1;
    }
    if (count < sizeof chunk) break;
  }
  if (std::ferror(file.stream)) {
    protocol::printOrLog("### Could not read %s ###\n", file.fileName);
    return -1;
  }
  // Every byte was read, so the count is the file's length.
  file.gameOffsets[file.gameCount] = position + 1;
  return 0;
}

int scanPgnChunk(PgnFile& file, int state, const char* bytes, size_t count, uint64_t offset) {
  for (size_t i = 0; i < count; i++) {
    switch (bytes[i]) {
      case '\n':
        if (state < SCAN_AFTER_BLANK_LINE) state++;
        break;
      case '\r':
      case ' ': break;
      case '{': state = state < SCAN_IN_COMMENT ? SCAN_IN_COMMENT : state + 1; break;
      case '}': state = state > SCAN_IN_COMMENT ? state - 1 : SCAN_IN_TEXT; break;
      case '[':
        if (state == SCAN_AFTER_BLANK_LINE) {
          // The end entry must always fit behind the last start.
          if (file.gameCount + 2 > file.offsetCapacity && growOffsets(file) != 0) return SCAN_FAILED;
          file.gameOffsets[file.gameCount++] = offset + i;
          state = SCAN_IN_TEXT;
        } else if (state != SCAN_IN_COMMENT) {
          state = SCAN_IN_TEXT;
        }
        break;
      default:
        if (state != SCAN_IN_COMMENT) state = SCAN_IN_TEXT;
        break;
    }
  }
  return state;
}

void closePgnFile(PgnFile& file) {
  std::free(file.gameOffsets);
  std::free(file.fileName);
  if (file.stream != nullptr) std::fclose(file.stream);
  file.gameOffsets = nullptr;
  file.fileName = nullptr;
  file.stream = nullptr;
  file.offsetCapacity = 0;
  file.gameCount = 0;
}

char* readGameText(PgnFile& file, uint64_t number) {
  if (number == 0 || number > file.gameCount) return nullptr;
  uint64_t start = file.gameOffsets[number - 1];
  // The byte before the next game's '[' is left out.
  uint64_t length = file.gameOffsets[number] - 1 - start;
  if (length >= SIZE_MAX) return nullptr;
  char* text = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
  if (text == nullptr) return nullptr;
  if (fseeko64(file.stream, static_cast<off64_t>(start), SEEK_SET) != 0 ||
      std::fread(text, 1, static_cast<size_t>(length), file.stream) != length) {
    std::free(text);
    return nullptr;
  }
  text[length] = '\0';
  protocol::trimString(text);
  return text;
}

}  // namespace varnholt::games
