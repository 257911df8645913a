#include "protocol/text.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/move.h"
#include "protocol/log.h"

namespace varnholt::protocol {

char boardPieceLetter[16];
char upperPieceLetter[16];

namespace {

constexpr uint32_t NEW_STRING_CAPACITY = 256;
constexpr int APPEND_FORMATTED_BUFFER_SIZE = 8192;

// isspace is undefined for negative values other than EOF, and a char above 127 is negative where
// char is signed; hence the cast.
bool isWhiteSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

char* allocateText(uint64_t size) {
  if (size > UINT32_MAX) exitOutOfMemory();
  char* block = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
  if (block == nullptr) exitOutOfMemory();
  return block;
}

}  // namespace

void initLetterTables() {
  const char* boardLetters = "KkRrNnBbPpQq";
  for (int piece = 0; piece < 16; ++piece) {
    boardPieceLetter[piece] = piece >= WHITE_KING ? boardLetters[piece - WHITE_KING] : '\0';
    // The letters alternate White, Black, so even codes pick the upper-case ones; all other
    // entries become '\0'.
    upperPieceLetter[piece] = piece >= WHITE_KING && piece % 2 == 0 ? boardLetters[piece - WHITE_KING] : '\0';
  }
  boardPieceLetter[NO_PIECE] = '*';
}

void newString(TextBuffer& buffer) {
  buffer.text = allocateText(NEW_STRING_CAPACITY);
  buffer.text[0] = '\0';
  buffer.end = buffer.text;
  buffer.capacity = NEW_STRING_CAPACITY;
}

void newStringFromRange(TextBuffer& buffer, const char* begin, const char* last) {
  // A last of begin - 1 gives count 0 and an empty text. The capacity is exact, so the first
  // non-empty append has to reallocate.
  size_t count = static_cast<size_t>(last - begin + 1);
  buffer.text = allocateText(static_cast<uint64_t>(count) + 1);
  std::memcpy(buffer.text, begin, count);
  buffer.text[count] = '\0';
  buffer.end = buffer.text + count;
  buffer.capacity = static_cast<uint32_t>(count + 1);
}

void appendString(TextBuffer& buffer, const char* text) {
  size_t length = std::strlen(text);
  // Kept as an offset because realloc may move the block and leave end dangling. For the same
  // reason text must not point into this buffer.
  size_t used = static_cast<size_t>(buffer.end - buffer.text);
  uint64_t needed = static_cast<uint64_t>(length) + used + 1;
  if (needed > buffer.capacity) {
    // 300 characters appended to an empty 256-byte buffer need 301 bytes and get 602.
    uint64_t capacity = 2 * needed;
    if (capacity > UINT32_MAX) exitOutOfMemory();
    char* block = static_cast<char*>(std::realloc(buffer.text, static_cast<size_t>(capacity)));
    if (block == nullptr) exitOutOfMemory();
    buffer.text = block;
    buffer.end = block + used;
    buffer.capacity = static_cast<uint32_t>(capacity);
  }
  std::memcpy(buffer.end, text, length + 1);
  buffer.end += length;
}

char* formatIntoBuffer(char* buffer, int size, const char* format, va_list arguments) {
  va_list copy;
  // The first vsnprintf uses up arguments, so a second pass needs its own copy.
  va_copy(copy, arguments);
  int length = std::vsnprintf(buffer, static_cast<size_t>(size), format, arguments);
  char* result = buffer;
  if (length < 0) {
    buffer[0] = '\0';
  } else if (length >= size) {
    // vsnprintf returns the length without the terminator, so a length equal to size was already
    // cut: with size 1024, 1023 characters fit, while 1024 go to a block of 1025.
    result = allocateText(static_cast<uint64_t>(length) + 1);
    std::vsnprintf(result, static_cast<size_t>(length) + 1, format, copy);
  }
  va_end(copy);
  return result;
}

void appendFormatted(TextBuffer& buffer, const char* format, ...) {
  char piece[APPEND_FORMATTED_BUFFER_SIZE];
  va_list arguments;
  va_start(arguments, format);
  char* text = formatIntoBuffer(piece, sizeof piece, format, arguments);
  va_end(arguments);
  appendString(buffer, text);
  if (text != piece) std::free(text);
}

char* copyUntilAnyOf(const char* text, const char* delimiters) {
  size_t length = std::strcspn(text, delimiters);
  char* copy = allocateText(static_cast<uint64_t>(length) + 1);
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

// Looks for the break at index width, then backwards, then beyond it, and overwrites that white
// space, so the text keeps its length. With width 4, "ab cd ef" breaks at index 2, and the rest
// "cd ef" again at its index 2. A newline already present counts as ordinary white space and does
// not restart the line.
void wordWrap(char* text, uint32_t width) {
  char* rest = text;
  size_t length = std::strlen(rest);
  while (length > width) {
    char* lineBreak = nullptr;
    if (isWhiteSpace(rest[width])) {
      lineBreak = rest + width;
    } else {
      for (size_t i = width; i-- > 0;) {
        if (isWhiteSpace(rest[i])) {
          lineBreak = rest + i;
          break;
        }
      }
      // A word longer than the line stays whole.
      for (size_t i = width + 1; lineBreak == nullptr && i < length; ++i) {
        if (isWhiteSpace(rest[i])) lineBreak = rest + i;
      }
      if (lineBreak == nullptr) return;
    }
    *lineBreak = '\n';
    length -= static_cast<size_t>(lineBreak - rest) + 1;
    rest = lineBreak + 1;
  }
}

void trimString(char* text) {
  if (text[0] == '\0') return;
  size_t start = 0;
  while (isWhiteSpace(text[start])) ++start;
  size_t length = std::strlen(text + start);
  // The ranges overlap, so memcpy would not do; the extra byte moves the terminator along.
  std::memmove(text, text + start, length + 1);
  while (length > 0 && isWhiteSpace(text[length - 1])) text[--length] = '\0';
}

void formatThousands(uint64_t value, char* out) {
  char digits[21];
  int count = std::snprintf(digits, sizeof digits, "%" PRIu64, value);
  int written = 0;
  for (int i = 0; i < count; ++i) {
    out[written++] = digits[i];
    // For 1234567 a comma follows the '1' with 6 digits remaining and the '4' with 3; the check
    // for 0 prevents one at the end.
    int remaining = count - 1 - i;
    if (remaining > 0 && remaining % 3 == 0) out[written++] = ',';
  }
  out[written] = '\0';
}

void formatScore(int score, char* out) {
  if (score > MATE_SHOWN_ABOVE) {
    std::snprintf(out, SCORE_TEXT_SIZE, "#%d", movesToMate(score));
  } else if (score < -MATE_SHOWN_ABOVE) {
    // movesToMate is positive for both sides, so the sign stands in the format: -MATE_VALUE + 4
    // gives 4 / 2 = 2, shown as "-#2".
    std::snprintf(out, SCORE_TEXT_SIZE, "-#%d", movesToMate(score));
  } else {
    std::snprintf(out, SCORE_TEXT_SIZE, "%.2f", score / 100.0);
  }
}

void formatClock(int64_t seconds, char* out) {
  // Hours are not reduced to days: 90000 seconds give 25:00:00.
  std::snprintf(out, CLOCK_TEXT_SIZE, "%02" PRId64 ":%02" PRId64 ":%02" PRId64, seconds / 3600, (seconds / 60) % 60,
                seconds % 60);
}

void formatSquare(Square square, char* out) {
  out[0] = static_cast<char>('a' + fileOf(square));
  out[1] = static_cast<char>('1' + rankOf(square));
  out[2] = '\0';
}

void formatMoveDashed(Move move, char* out) {
  char from[SQUARE_TEXT_SIZE], to[SQUARE_TEXT_SIZE];
  formatSquare(static_cast<Square>(move & 63), from);
  formatSquare(static_cast<Square>((move >> 6) & 63), to);
  // Bits 0-5 hold the from square, 6-11 the to square and 12-15 the promotion piece, which must be
  // a White code because upperPieceLetter has no letter for others.
  int promotion = static_cast<int>((move >> 12) & 15);
  if (promotion != 0) {
    std::snprintf(out, MOVE_TEXT_SIZE, "%s-%s=%c", from, to, upperPieceLetter[promotion]);
  } else {
    std::snprintf(out, MOVE_TEXT_SIZE, "%s-%s", from, to);
  }
}

void formatBoard(const Position& position, char* out) {
  char* cursor = out;
  for (int rank = 7; rank >= 0; --rank) {
    // Eight ranks of nine characters, 13 for the side to move and the terminator make up the 86
    // bytes of BOARD_TEXT_SIZE.
    for (int file = 0; file < 8; ++file) *cursor++ = boardPieceLetter[position.board[makeSquare(file, rank)] & 15];
    *cursor++ = '\n';
  }
  std::strcpy(cursor, position.activeColor == WHITE ? "White to move" : "Black to move");
}

void logBoard(const Position& position) {
  char board[BOARD_TEXT_SIZE];
  formatBoard(position, board);
  logAndPrint("%s\n", board);
}

void haltProgram() {
  printOrLog("\nProgram halted. Hit RETURN to continue.");
  // The prompt has no newline, so without the flush it could stay in the buffer while getchar
  // waits.
  std::fflush(stdout);
  std::getchar();
}

void logBoardAndHalt(const Position& position) {
  logBoard(position);
  haltProgram();
}

void printMoveWithValue(Move move) {
  char text[MOVE_TEXT_SIZE];
  formatMoveDashed(move, text);
  printOrLog("%s (%d)\n", text, board::getMoveKey(move));
}

}  // namespace varnholt::protocol
