// Reading the words, numbers and moves of UCI command lines, and writing moves. Pure
// functions on NUL-terminated texts: every offset stays inside the line, numbers
// saturate, and nothing is written past the caller's buffer. No tables, no state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/types.h"

namespace varnholt::protocol {

constexpr int UCI_TOKEN_SIZE = 256;  // tokens and option names, terminator included

// Blank, tab, newline, vertical tab, form feed, carriage return (any byte value is safe).
constexpr inline bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The first occurrence of word that starts the text or follows white space and ends the
// text or precedes white space; null when there is none.
const char* findWord(const char* text, const char* word);
// Skips white space and copies the following token into out (empty at the end of the
// text). Returns the position after the token, or null when it does not fit in outSize
// (out is then empty).
const char* getNextToken(const char* text, char* out, size_t outSize);
// The command word: up to the first white space outside braces.
size_t getCommandWordLength(const char* line);

// Decimal integer: leading white space and a sign allowed, reading stops at the first
// other character, no digits give 0; saturates at the int32 range.
int32_t parseSaturatedInt(const char* text);
// The value of the token after keyword, or fallback when the keyword is absent.
int32_t getCommandIntValue(const char* line, const char* keyword, int32_t fallback);
// v = the decimal value of text; 0 with min > 0 gives fallback, otherwise v clamped to min..max.
int32_t parseBoundedInt(const char* text, int32_t min, int32_t fallback, int32_t max);
// v * (100 + percent) / 100, truncating.
int32_t scaleByPercent(int32_t value, int32_t percent);
// A "Value ..." option: clamped to its default -10% .. +10%.
int32_t parseEvalValueOption(const char* text, int32_t fallback);

// Splits "setoption name N value V": name runs between the two words (the single blanks
// beside them dropped), value is the first token after "value", so a value with blanks
// keeps its first word only: meant. Returns 0, or -1 (both empty) when a word is
// missing, "name" does not come first, or a part does not fit.
int parseSetOption(const char* line, char* name, size_t nameSize, char* value, size_t valueSize);

// Move text [a-h][1-8][a-h][1-8] with an optional promotion letter qrbn in either case.
// Returns 1 and the packed move, or 0 when text is not of that form.
int parseCoordinateMove(const char* text, size_t length, Move* move);
// The move's text, the one formatter of the engine, the tests and the measuring programs:
// e2e4, e7e8q. out holds at least 6 characters.
void formatMoveCoordinate(Move move, char* out);

}  // namespace varnholt::protocol
