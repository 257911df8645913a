// Reading UCI command lines: words, numbers, option lines and move text.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "board/move.h"
#include "protocol/ucitext.h"

namespace varnholt::protocol {
namespace {

// Checks the UCI text helpers by feeding them literal strings and comparing results exactly, so
// the tables double as a specification of edge cases. The tests share no state and can run in any
// order. Most loop over a local table and stream the input into the failure message, because a
// failed EXPECT does not stop the loop and the message must identify the row. Bad input is
// expected to give a fixed fallback, a clamped number or a refusal.
TEST(UciText, FindWordMatchesWholeWordsOnly) {
  struct Case {
    const char* text;
    const char* word;
    int position;  // -1: not found
  };
  const Case cases[] = {
      {"go wtime 100", "wtime", 3},
      {"go wtimex 100 wtime 5", "wtime", 14},
      {"position fen x", "fen", 9},
      {"xfen fen", "fen", 5},
      {"fenfen", "fen", -1},
      {"go\twtime\t1", "wtime", 3},
      {"moves", "moves", 0},
      {"", "moves", -1},
      {"go", "", -1},
  };
  for (const Case& c : cases) {
    const char* found = findWord(c.text, c.word);
    // The offset shows which occurrence matched: in "go wtimex 100 wtime 5" the answer must be 14,
    // since a plain substring search would stop at 3, inside "wtimex".
    int position = found == nullptr ? -1 : static_cast<int>(found - c.text);
    EXPECT_EQ(position, c.position) << c.text << " / " << c.word;
  }
}

TEST(UciText, NumbersSaturateAndStopAtTheFirstOtherCharacter) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Leading blanks are skipped, but a sign must touch its digits, so "- 5" gives 0. The rows
  // around 2147483647 pin the exact point where clamping starts.
  const Case cases[] = {
      {"123", 123},
      {"  +12abc", 12},
      {"-40", -40},
      {"abc", 0},
      {"", 0},
      {"- 5", 0},
      {"99999999999", INT32_MAX},
      {"-99999999999", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", INT32_MAX},
      {"1e9", 1},
      {"0x10", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(parseSaturatedInt(c.text), c.value) << c.text;
  // 400 digits overflow a 64-bit accumulator too, so clamping only after the whole number has been
  // read would not pass.
  EXPECT_EQ(parseSaturatedInt(std::string(400, '9').c_str()), INT32_MAX);

  EXPECT_EQ(getCommandIntValue("go wtime 500 btime 700", "btime", 1000), 700);
  EXPECT_EQ(getCommandIntValue("go wtime 500", "btime", 1000), 1000);
  // The default of 1000 stands in for a missing word only. A word that is present without a number
  // gives 0, and the next line shows that the search does not run on past "btime" to the 5.
  EXPECT_EQ(getCommandIntValue("go wtime", "wtime", 1000), 0);
  EXPECT_EQ(getCommandIntValue("go wtime btime 5", "wtime", 1000), 0);
}

TEST(UciText, BoundedValuesAndPercentRanges) {
  EXPECT_EQ(parseBoundedInt("0", 1, 20, 1100), 20);
  EXPECT_EQ(parseBoundedInt("5000", 1, 20, 1100), 1100);
  EXPECT_EQ(parseBoundedInt("-3", 1, 1, 4), 1);
  EXPECT_EQ(parseBoundedInt("3", 1, 1, 4), 3);
  // Fractions are dropped: 88 * 90 / 100 is 79.2 and gives 79, while 88 * 110 / 100 is 96.8 and
  // gives 96, not 97.
  EXPECT_EQ(scaleByPercent(88, -10), 79);
  EXPECT_EQ(scaleByPercent(88, 10), 96);
  EXPECT_EQ(scaleByPercent(1078, -10), 970);
  EXPECT_EQ(scaleByPercent(1078, 10), 1185);
  // The accepted range is ten percent either side of the default, 79 to 96 for 88. Zero selects
  // the default itself instead of being raised to 79, whereas a negative number is clamped to 79.
  EXPECT_EQ(parseEvalValueOption("200", 88), 96);
  EXPECT_EQ(parseEvalValueOption("0", 88), 88);
  EXPECT_EQ(parseEvalValueOption("80", 88), 80);
  EXPECT_EQ(parseEvalValueOption("-99999999999", 88), 79);
}

TEST(UciText, SetOptionLinesAreSplitInsideTheLine) {
  struct Case {
    const char* line;
    int result;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      {"setoption name Hash value 32", 0, "Hash", "32"},
      {"setoption name Number Of Threads value 2", 0, "Number Of Threads", "2"},
      {"setoption name NalimovPath value /a /b", 0, "NalimovPath", "/a"},
      {"setoption name NalimovPath value", 0, "NalimovPath", ""},
      {"setoption name Hash", -1, "", ""},
      {"setoption name", -1, "", ""},
      {"setoption value 5", -1, "", ""},
      {"setoption name value 5", -1, "", ""},
      {"setoption value 5 name Hash", -1, "", ""},
      {"setoption", -1, "", ""},
      {"setoptionname Hash value 3", -1, "", ""},
  };
  for (const Case& c : cases) {
    // The junk makes the empty strings expected on refusal meaningful: parseSetOption must clear
    // both buffers itself.
    char name[UCI_TOKEN_SIZE] = "junk";
    char value[UCI_TOKEN_SIZE] = "junk";
    EXPECT_EQ(parseSetOption(c.line, name, sizeof name, value, sizeof value), c.result) << c.line;
    EXPECT_STREQ(name, c.name) << c.line;
    EXPECT_STREQ(value, c.value) << c.line;
  }

  // Names and values that do not fit their buffers are refused, not cut.
  char name[UCI_TOKEN_SIZE];
  char value[UCI_TOKEN_SIZE];
  // 300 characters need 301 bytes with the terminator, so this case depends on UCI_TOKEN_SIZE
  // staying below that.
  std::string longName = "setoption name " + std::string(300, 'x') + " value 1";
  EXPECT_EQ(parseSetOption(longName.c_str(), name, sizeof name, value, sizeof value), -1);
  std::string longValue = "setoption name NalimovPath value " + std::string(300, 'x');
  EXPECT_EQ(parseSetOption(longValue.c_str(), name, sizeof name, value, sizeof value), -1);
  EXPECT_STREQ(value, "");
}

TEST(UciText, TokensAndCommandWords) {
  // Eight bytes hold seven characters and the terminator, so the ten-letter token below is refused
  // with a null pointer and an empty buffer.
  char token[8];
  const char* rest = getNextToken("  e2e4 e7e5", token, sizeof token);
  EXPECT_STREQ(token, "e2e4");
  ASSERT_NE(rest, nullptr);
  rest = getNextToken(rest, token, sizeof token);
  EXPECT_STREQ(token, "e7e5");
  rest = getNextToken(rest, token, sizeof token);
  EXPECT_STREQ(token, "");
  EXPECT_EQ(getNextToken("abcdefghij", token, sizeof token), nullptr);
  EXPECT_STREQ(token, "");

  EXPECT_EQ(getCommandWordLength("go wtime 5"), 2u);
  EXPECT_EQ(getCommandWordLength("isready"), 7u);
  // A blank inside braces does not end the word, which runs on after the closing brace to the next
  // blank: "{a b}c" is 6 characters. An unclosed brace takes the rest of the text.
  EXPECT_EQ(getCommandWordLength("{a b}c d"), 6u);
  EXPECT_EQ(getCommandWordLength("{open only"), 10u);
  EXPECT_EQ(getCommandWordLength(""), 0u);
}

TEST(UciText, MoveTextMustHaveTheCoordinateForm) {
  struct Case {
    const char* text;
    int accepted;
    Move move;
  };
  // No position is passed in, so only the form is judged. Promotion letters may be in either case,
  // but squares must be lower case.
  const Case cases[] = {
      {"e2e4", 1, board::packMove(E2, E4, 0)},
      {"a1h8", 1, board::packMove(A1, H8, 0)},
      {"e7e8q", 1, board::packMove(E7, E8, QUEEN)},
      {"e7e8Q", 1, board::packMove(E7, E8, QUEEN)},
      {"b2b1n", 1, board::packMove(B2, B1, KNIGHT)},
      {"b2b1R", 1, board::packMove(B2, B1, ROOK)},
      {"b2b1b", 1, board::packMove(B2, B1, BISHOP)},
      {"e7e8k", 0, 0},
      {"E2E4", 0, 0},
      {"e2-e4", 0, 0},
      {"e2e", 0, 0},
      {"e2e4qq", 0, 0},
      {"i2i4", 0, 0},
      {"e9e4", 0, 0},
      {"e0e4", 0, 0},
      {"0000", 0, 0},
      {"O-O", 0, 0},
      {"Nf3", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    Move move = 0;
    std::string text = c.text;
    EXPECT_EQ(parseCoordinateMove(text.c_str(), text.size(), &move), c.accepted) << c.text;
    // The move is compared for accepted text only; the 0 in the refused rows is a filler.
    if (c.accepted) {
      EXPECT_EQ(move, c.move) << c.text;
    }
  }
}

}  // namespace
}  // namespace varnholt::protocol
