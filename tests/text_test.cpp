/*
 * Checks the helpers that turn engine data into text and the writers that send messages to
 * standard output or the log file. Most helpers edit or fill plain char buffers, so each case is
 * copied into writable storage or given a local array, and the result is compared with a literal.
 * TextBuffer and copyUntilAnyOf hand over heap memory, which the tests release with free. The log
 * tests depend on the global uciMode, which ModeGuard sets for one scope, and on the log file,
 * which initToolsModule leaves empty.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/move.h"
#include "protocol/commandline.h"
#include "protocol/log.h"
#include "protocol/text.h"
#include "tests/scratch_dir.h"

using namespace varnholt;
using namespace varnholt::protocol;

namespace {

// Wrapping overwrites blanks with newlines and never changes the length, so the whole string can
// be returned and compared.
std::string wrapped(const char* text, uint32_t width) {
  std::string copy = text;
  wordWrap(copy.data(), width);
  return copy;
}

// Trimming in place leaves the std::string's own size unchanged. Going through c_str() builds a
// new string that ends at the terminator the trim wrote.
std::string trimmed(const char* text) {
  std::string copy = text;
  trimString(copy.data());
  return copy.c_str();
}

// Each character must occur in the letters table, because the result of strchr is used without a
// null check.
Position positionFromRows(const char* rows, int activeColor) {  // rank 8 first, 64 letters
  Position position{};
  const char* letters = "*??\?KkRrNnBbPpQq";
  for (int i = 0; i < 64; ++i) {
    // The index in letters is the piece code: K is 4, k is 5, up to q at 15. The first character,
    // i = 0, lands on square 56, which is a8; i = 63 lands on 7, which is h1.
    position.board[(7 - i / 8) * 8 + i % 8] = static_cast<int32_t>(std::strchr(letters, rows[i]) - letters);
  }
  position.activeColor = activeColor;
  return position;
}

// The module defaults to protocol mode; these tests choose the mode and restore it.
struct ModeGuard {
  // The initializer runs before the constructor body, so it still reads the old mode. Moving the
  // read into the body after the assignment would save the wrong value.
  uint8_t saved = programOptions.uciMode;
  explicit ModeGuard(int uciMode) { programOptions.uciMode = static_cast<uint8_t>(uciMode); }
  ~ModeGuard() { programOptions.uciMode = saved; }
};

}  // namespace

TEST(Tools, LetterTables) {
  EXPECT_EQ(std::string(boardPieceLetter + 4, 12), "KkRrNnBbPpQq");
  EXPECT_EQ(boardPieceLetter[0], '*');
  for (int piece : {1, 2, 3}) EXPECT_EQ(boardPieceLetter[piece], '\0');
  for (int piece = 0; piece < 16; ++piece) {
    // White codes are even, so code 6 gives index 1, 'R', and code 14 gives index 5, 'Q'. Black
    // and unused codes must hold a terminator, which the empty string supplies.
    const char* expected = piece >= 4 && piece % 2 == 0 ? &"KRNBPQ"[(piece - 4) / 2] : "";
    EXPECT_EQ(upperPieceLetter[piece], expected[0]) << piece;
  }
}

TEST(Tools, WordWrap) {
  const struct {
    const char* text;
    uint32_t width;
    const char* expected;
  } cases[] = {
      {"aaa bbb ccc", 3, "aaa\nbbb\nccc"},
      {"abcdef gh", 3, "abcdef\ngh"},  // a long word stays whole
      {"abc", 3, "abc"},
      {"", 0, ""},
      {"abcdefgh", 3, "abcdefgh"},  // no white space at all
      {"ab cd ef", 5, "ab cd\nef"},
      {"a b c d e", 4, "a b\nc d\ne"},
      {"one\ntwo three", 8, "one\ntwo\nthree"},  // an old newline counts like a blank
      {"a\tbcdef", 3, "a\nbcdef"},
  };
  for (const auto& c : cases) EXPECT_EQ(wrapped(c.text, c.width), c.expected) << c.text << " / " << c.width;
}

TEST(Tools, TrimString) {
  const char* cases[][2] = {{"   ", ""}, {"", ""}, {" \t a b \r\n", "a b"}, {"ab", "ab"}, {"\vx", "x"}, {"x\f", "x"}};
  for (const auto& c : cases) EXPECT_EQ(trimmed(c[0]), c[1]) << '"' << c[0] << '"';
}

TEST(Tools, NumbersScoresClocksAndSquares) {
  char out[64];
  const std::pair<uint64_t, const char*> thousands[] = {
      {0, "0"}, {123, "123"}, {1000, "1,000"}, {1234, "1,234"}, {999999, "999,999"}, {1234567, "1,234,567"},
      {UINT64_MAX, "18,446,744,073,709,551,615"}};
  for (const auto& [value, expected] : thousands) {
    formatThousands(value, out);
    EXPECT_STREQ(out, expected);
  }
  // The last case is UINT64_MAX, so out still holds the longest possible text: 20 digits and 6
  // commas, 27 bytes with the terminator. Keep that case last.
  EXPECT_EQ(std::strlen(out) + 1, static_cast<size_t>(THOUSANDS_TEXT_SIZE));

  // Mate scores count plies from 30000 and are shown in moves. 29997 is 3 plies away, (3 + 1) / 2
  // = 2; for the losing side -29997 gives 3 / 2 = 1. At 29500 and below the score is in pawns,
  // while 29501 is 499 plies, so #250.
  const std::pair<int, const char*> scores[] = {{29999, "#1"},     {29998, "#1"},   {29997, "#2"},     {-29998, "-#1"},
                                                {-29997, "-#1"},   {-29996, "-#2"}, {29500, "295.00"}, {-29500, "-295.00"},
                                                {0, "0.00"},       {35, "0.35"},    {-120, "-1.20"},   {29501, "#250"}};
  for (const auto& [score, expected] : scores) {
    formatScore(score, out);
    EXPECT_STREQ(out, expected) << score;
  }

  // Hours are not wrapped into days and may take more than two digits, as 360000 seconds shows.
  const std::pair<int64_t, const char*> clocks[] = {
      {0, "00:00:00"}, {3725, "01:02:05"}, {59, "00:00:59"}, {86399, "23:59:59"}, {360000, "100:00:00"}};
  for (const auto& [seconds, expected] : clocks) {
    formatClock(seconds, out);
    EXPECT_STREQ(out, expected);
  }

  const std::pair<Square, const char*> squares[] = {{A1, "a1"}, {H1, "h1"}, {E4, "e4"}, {A8, "a8"}, {H8, "h8"}};
  for (const auto& [square, expected] : squares) {
    formatSquare(square, out);
    EXPECT_STREQ(out, expected);
  }
}

TEST(Tools, DashedMoves) {
  char out[MOVE_TEXT_SIZE];
  const std::pair<Move, const char*> moves[] = {
      {board::packMove(E2, E4, 0), "e2-e4"},
      {board::packMove(E7, E8, QUEEN), "e7-e8=Q"},
      {board::packMove(B2, A1, KNIGHT), "b2-a1=N"},  // Black promotes to the White code too
      {board::packMoveWithValue(G1, F3, 0, -250), "g1-f3"},
  };
  for (const auto& [move, expected] : moves) {
    formatMoveDashed(move, out);
    EXPECT_STREQ(out, expected);
  }
}

TEST(Tools, Board) {
  Position start = positionFromRows(
      "rnbqkbnrpppppppp********************************PPPPPPPPRNBQKBNR", WHITE);
  char out[BOARD_TEXT_SIZE];
  formatBoard(start, out);
  EXPECT_STREQ(out,
               "rnbqkbnr\npppppppp\n********\n********\n********\n********\nPPPPPPPP\nRNBQKBNR\nWhite to move");
  // Eight rows of 8 letters and a newline make 72 characters, and "White to move" adds 13. The
  // side to move therefore starts at offset 72, which the last check uses.
  EXPECT_EQ(std::strlen(out), 85u);
  start.activeColor = BLACK;
  formatBoard(start, out);
  EXPECT_STREQ(out + 72, "Black to move");
}

TEST(Tools, TextBufferGrowsToTwiceTheNeed) {
  TextBuffer buffer;
  newString(buffer);
  EXPECT_EQ(buffer.capacity, 256u);
  EXPECT_STREQ(buffer.text, "");
  std::string long300(300, 'a');
  appendString(buffer, long300.c_str());
  // The need is 300 characters and a terminator, 301, and growth takes twice that. The next
  // one-letter append must then leave the capacity alone.
  EXPECT_EQ(buffer.capacity, 602u);
  EXPECT_EQ(buffer.end - buffer.text, 300);
  appendString(buffer, "b");  // fits
  EXPECT_EQ(buffer.capacity, 602u);
  appendFormatted(buffer, "%d-%s", 42, "x");
  EXPECT_EQ(std::string(buffer.text), long300 + "b42-x");
  EXPECT_EQ(*buffer.end, '\0');
  // The next call fills the same struct with a new allocation, so the old text has to be freed
  // first.
  std::free(buffer.text);

  const char source[] = "[Event \"x\"]";
  // Both ends of the range are included: the same pointer twice yields the one character at index
  // 8, with room for just it and the terminator.
  newStringFromRange(buffer, source + 8, source + 8);
  EXPECT_STREQ(buffer.text, "x");
  EXPECT_EQ(buffer.capacity, 2u);
  appendString(buffer, "yz");
  EXPECT_EQ(buffer.capacity, 8u);
  EXPECT_STREQ(buffer.text, "xyz");
  std::free(buffer.text);
}

TEST(Tools, LongFormattedPiecesAreKeptWhole) {
  TextBuffer buffer;
  newString(buffer);
  std::string big(20000, 'q');
  appendFormatted(buffer, "<%s>", big.c_str());
  EXPECT_EQ(std::string(buffer.text), "<" + big + ">");
  std::free(buffer.text);
}

TEST(Tools, CopyUntilAnyOf) {
  const char* cases[][3] = {
      {"Kasparov, G.", ",", "Kasparov"}, {"e4 e5", " \t", "e4"}, {"whole", ",;", "whole"}, {"", ",", ""}, {",x", ",", ""}};
  for (const auto& c : cases) {
    char* copy = copyUntilAnyOf(c[0], c[1]);
    EXPECT_STREQ(copy, c[2]);
    std::free(copy);
  }
}

TEST(Log, WritersChooseTheirTargetByMode) {
  ScratchDir dir(true);
  initToolsModule();
  {
    ModeGuard mode(1);
    testing::internal::CaptureStdout();
    printOrLog("protocol %d\n", 1);
    logAndPrint("both %s\n", "a");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  {
    ModeGuard mode(0);
    testing::internal::CaptureStdout();
    printOrLog("batch %d\n", 2);
    logAndPrint("both %s\n", "b");
    // The value stored in the move is printed here in brackets, whereas formatMoveDashed leaves it
    // out.
    printMoveWithValue(board::packMoveWithValue(E7, E8, QUEEN, -35));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "batch 2\nboth b\ne7-e8=Q (-35)\n");
  }
  // In mode 0 printOrLog and printMoveWithValue leave no trace in the log, while logAndPrint
  // writes there in both modes.
  EXPECT_EQ(readWholeFile(LOG_FILE_NAME), "protocol 1\nboth a\nboth b\n");
  // A second initialisation empties an existing log but keeps the file.
  initToolsModule();
  EXPECT_TRUE(fileExists(LOG_FILE_NAME));
  EXPECT_EQ(readWholeFile(LOG_FILE_NAME), "");
}

TEST(Log, LongMessagesReachTheLogWhole) {
  ScratchDir dir(true);
  initToolsModule();
  ModeGuard mode(0);
  std::string big(5000, 'm');
  testing::internal::CaptureStdout();
  logAndPrint("%s|\n", big.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), big + "|\n");
  EXPECT_EQ(readWholeFile(LOG_FILE_NAME), big + "|\n");
}

TEST(Log, UnopenableLogNeverTouchesProtocolOutput) {
  ScratchDir dir(true);
  ASSERT_EQ(mkdir(LOG_FILE_NAME, 0700), 0);  // a directory cannot be opened for appending
  {
    ModeGuard mode(1);
    testing::internal::CaptureStdout();
    printOrLog("lost\n");
    logAndPrint("lost too\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  {
    ModeGuard mode(0);
    testing::internal::CaptureStdout();
    logAndPrint("shown\n");
    // The error text comes after the message, so the message is printed even though the log fails.
    // In mode 1 the same failure has to stay silent, since standard output carries the protocol
    // there.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown\nCould not open file 'varnholt.log'.");
  }
}
