// Text tools: the growable TextBuffer, cutting, wrapping and trimming texts, and turning
// numbers, scores, clock times, squares, moves and boards into text. The two letter
// tables are filled once by initToolsModule (protocol/log.h). Heap texts handed out
// here belong to the caller, who frees them with free().
#pragma once

#include <cstdarg>
#include <cstdint>

#include "board/position.h"
#include "board/types.h"

namespace varnholt {

// A growable heap text: starts at 256 bytes, grows to twice the needed size.
struct TextBuffer {
  char* text;  // always terminated
  char* end;   // at the terminator
  uint32_t capacity;
};

}  // namespace varnholt

namespace varnholt::protocol {

// Written only by initToolsModule; indexed by piece code.
extern char boardPieceLetter[16];  // '*' empty, upper case White, lower case Black
extern char upperPieceLetter[16];  // White codes only: promotion letters

void initLetterTables();

// Sizes of the caller's arrays for the format functions, terminator included.
constexpr int THOUSANDS_TEXT_SIZE = 27;
constexpr int SCORE_TEXT_SIZE = 16;
constexpr int CLOCK_TEXT_SIZE = 48;
constexpr int SQUARE_TEXT_SIZE = 3;
constexpr int MOVE_TEXT_SIZE = 8;
constexpr int BOARD_TEXT_SIZE = 86;

// Text buffer.
void newString(TextBuffer& buffer);
void newStringFromRange(TextBuffer& buffer, const char* begin, const char* last);  // last inclusive
void appendString(TextBuffer& buffer, const char* text);
void appendFormatted(TextBuffer& buffer, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Formats into buffer when the text fits, else into a fresh heap block (free it when the
// result is not buffer). Never cuts the message.
char* formatIntoBuffer(char* buffer, int size, const char* format, va_list arguments);

// A new heap text: the characters before the first one from delimiters, or all of it.
char* copyUntilAnyOf(const char* text, const char* delimiters);
// Breaks the text in place into lines of at most width where white space allows.
void wordWrap(char* text, uint32_t width);
void trimString(char* text);

void formatThousands(uint64_t value, char* out);  // 1234567 -> 1,234,567
// The moves to the mate that a score beyond MATE_SHOWN_ABOVE stands for (either side).
constexpr inline int movesToMate(int score) {
  return score > 0 ? (MATE_VALUE + 1 - score) / 2 : (score + MATE_VALUE) / 2;
}
void formatScore(int score, char* out);           // 0.35, -1.20, #3, -#2
void formatClock(int64_t seconds, char* out);     // 01:02:05
void formatSquare(Square square, char* out);      // a1 .. h8
void formatMoveDashed(Move move, char* out);      // e2-e4, e7-e8=Q
void formatBoard(const Position& position, char* out);

void logBoard(const Position& position);
// "Program halted", then waits for one character; the caller ends the process.
void haltProgram();
void logBoardAndHalt(const Position& position);
// The dashed move and the signed value in its high half, through printOrLog.
void printMoveWithValue(Move move);

}  // namespace varnholt::protocol
