/*
 * Turns UCI command text into words, numbers and packed moves, and moves back into text. Keywords
 * are located with findWord and the text behind them is copied by getNextToken; parseSetOption
 * combines the two. Numbers pass through parseSaturatedInt, on which the bounded and
 * percentage-limited readers build. Success is signalled differently from function to function: a
 * non-null position from getNextToken, 0 from parseSetOption, 1 from parseCoordinateMove.
 */
#include "protocol/ucitext.h"

#include <cstring>

#include "board/move.h"
#include "protocol/text.h"

namespace varnholt::protocol {

const char* findWord(const char* text, const char* word) {
  size_t length = std::strlen(word);
  // strstr finds an empty word everywhere and the loop would then advance by 0 characters, without
  // end.
  if (length == 0) return nullptr;
  const char* found = text;
  while ((found = std::strstr(found, word)) != nullptr) {
    bool startsWord = found == text || isWhiteSpace(found[-1]);
    char after = found[length];
    if (startsWord && (after == '\0' || isWhiteSpace(after))) return found;
    // No whole-word match can begin inside the skipped characters as long as word has no white
    // space. In "rename name" the first hit is rejected and the second returned.
    found += length;
  }
  return nullptr;
}

const char* getNextToken(const char* text, char* out, size_t outSize) {
  while (isWhiteSpace(*text)) text++;
  const char* end = text;
  while (*end != '\0' && !isWhiteSpace(*end)) end++;
  size_t length = static_cast<size_t>(end - text);
  // Equality fails too, because the terminator needs a place: 255 characters fit into 256, 256 do
  // not.
  if (length >= outSize) {
    if (outSize > 0) out[0] = '\0';
    return nullptr;
  }
  std::memcpy(out, text, length);
  out[length] = '\0';
  return end;
}

size_t getCommandWordLength(const char* line) {
  // Braces do not nest: the first '}' closes the group, and an unclosed '{' extends the word to
  // the end of the line. "{a b} c" gives 5.
  bool inBraces = false;
  size_t length = 0;
  for (; line[length] != '\0'; length++) {
    char c = line[length];
    if (c == '{') {
      inBraces = true;
    } else if (c == '}') {
      inBraces = false;
    } else if (!inBraces && isWhiteSpace(c)) {
      break;
    }
  }
  return length;
}

int32_t parseSaturatedInt(const char* text) {
  // One above INT32_MAX, so that -2147483648 can be reached; the positive side is trimmed after
  // the sign is applied. Clamping at each digit also keeps the 64-bit product from overflowing.
  constexpr int64_t LIMIT = static_cast<int64_t>(INT32_MAX) + 1;
  while (isWhiteSpace(*text)) text++;
  bool negative = false;
  if (*text == '+' || *text == '-') {
    negative = *text == '-';
    text++;
  }
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; text++) {
    value = value * 10 + (*text - '0');
    if (value > LIMIT) value = LIMIT;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

int32_t getCommandIntValue(const char* line, const char* keyword, int32_t fallback) {
  const char* found = findWord(line, keyword);
  if (found == nullptr) return fallback;
  // A keyword that is present without a number gives 0, not the fallback.
  return parseSaturatedInt(found + std::strlen(keyword));
}

int32_t parseBoundedInt(const char* text, int32_t min, int32_t fallback, int32_t max) {
  int32_t value = parseSaturatedInt(text);
  // Text without digits also parses as 0, so it takes the fallback instead of the minimum.
  if (value == 0 && min > 0) return fallback;
  if (value < min) return min;
  if (value > max) return max;
  return value;
}

int32_t scaleByPercent(int32_t value, int32_t percent) {
  return static_cast<int32_t>(static_cast<int64_t>(value) * (100 + percent) / 100);
}

int32_t parseEvalValueOption(const char* text, int32_t fallback) {
  return parseBoundedInt(text, scaleByPercent(fallback, -10), fallback, scaleByPercent(fallback, 10));
}

int parseSetOption(const char* line, char* name, size_t nameSize, char* value, size_t valueSize) {
  name[0] = '\0';
  value[0] = '\0';
  const char* nameWord = findWord(line, "name");
  // The search is case-sensitive, so the capital in "Value Pawn Opening" does not end the option's
  // name early.
  const char* valueWord = findWord(line, "value");
  if (nameWord == nullptr || valueWord == nullptr || valueWord < nameWord) return -1;
  // Both are whole words and "value" follows "name", so these stay inside the line.
  const char* nameStart = nameWord + 5;
  const char* nameEnd = valueWord - 1;
  // Catches an empty name: in "name value 3" the computed end lies before the start.
  if (nameEnd <= nameStart) return -1;
  size_t nameLength = static_cast<size_t>(nameEnd - nameStart);
  if (nameLength >= nameSize) return -1;
  // Done before name is written, so a value that does not fit leaves both outputs empty.
  if (getNextToken(valueWord + 5, value, valueSize) == nullptr) return -1;
  std::memcpy(name, nameStart, nameLength);
  name[nameLength] = '\0';
  return 0;
}

int parseCoordinateMove(const char* text, size_t length, Move* move) {
  if (length != 4 && length != 5) return 0;
  auto isFile = [](char c) { return c >= 'a' && c <= 'h'; };
  auto isRank = [](char c) { return c >= '1' && c <= '8'; };
  if (!isFile(text[0]) || !isRank(text[1]) || !isFile(text[2]) || !isRank(text[3])) return 0;
  int promotion = 0;
  if (length == 5) {
    switch (text[4]) {
      case 'q': case 'Q': promotion = QUEEN; break;
      case 'r': case 'R': promotion = ROOK; break;
      case 'b': case 'B': promotion = BISHOP; break;
      case 'n': case 'N': promotion = KNIGHT; break;
      default: return 0;
    }
  }
  // Squares count from a1 = 0 along the ranks: e2 is 4 + 8 * 1 = 12 and e4 is 28.
  Square from = (text[0] - 'a') + 8 * (text[1] - '1');
  Square to = (text[2] - 'a') + 8 * (text[3] - '1');
  *move = board::packMove(from, to, promotion);
  return 1;
}

void formatMoveCoordinate(Move move, char* out) {
  formatSquare(board::getMoveFrom(move), out);
  formatSquare(board::getMoveTo(move), out + 2);
  char promotion = 0;
  switch (board::getMovePromotion(move)) {
    case QUEEN: promotion = 'q'; break;
    case ROOK: promotion = 'r'; break;
    case BISHOP: promotion = 'b'; break;
    case KNIGHT: promotion = 'n'; break;
    default: break;
  }
  // Without a promotion this is itself the terminator; six characters are written either way.
  out[4] = promotion;
  out[5] = '\0';
}

}  // namespace varnholt::protocol
