// The PGN writer and the SAN formatter: tag lines, move numbers after variations, nested
// alternatives, NAGs and comments, the 79-column wrap, and SAN of every kind of move.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>

#include "board/move.h"
#include "games/game.h"
#include "games/pgn.h"
#include "tests/board_fixtures.h"
#include "tests/pgn_fixtures.h"

namespace varnholt::games {
namespace {

using testing::describeLine;
using testing::parseGameText;
using testing::parseMoves;

// Takes over a text the writer allocated: copies it and frees it, so the caller must not use the
// pointer afterwards.
std::string takeText(char* text) {
  std::string copy = text;
  std::free(text);
  return copy;
}

// The empty ending leaves off the result, so just the written tree is compared.
std::string movetextOf(const std::string& movetext) {
  testing::GamePointer game = parseMoves(movetext);
  return takeText(movetextToText(game->first, ""));
}

TEST(PgnWriter, TagsInSlotOrderThenTheMovetext) {
  testing::GamePointer game = parseMoves("1. e4 e5 2. Nf3");
  // Set in a different order from the one expected below, which is that of the slots. Quotes and
  // '%' in a value are written as they stand, and the 1-0 behind the moves comes from the Result
  // tag.
  setGameTag(*game, TAG_RESULT, "1-0");
  setGameTag(*game, TAG_BLACK, "Black, B.");
  setGameTag(*game, TAG_EVENT, "100% \"open\"");
  setGameTag(*game, TAG_WHITE, "White, W.");
  EXPECT_EQ(takeText(gameToText(*game)),
            "[Event \"100% \"open\"\"]\n[White \"White, W.\"]\n[Black \"Black, B.\"]\n[Result \"1-0\"]\n\n"
            "1. e4 e5 2. Nf3 1-0");

  char line[PGN_TAG_LINE_SIZE];
  formatTag("TimeControl", std::string(255, 't').c_str(), line);
  // 11 characters of name, 255 of value, and six for the brackets, quotes, blank and line end.
  EXPECT_EQ(std::strlen(line), 272u);
  formatTag("Site", "", line);
  // An empty value writes no line, so a game without tags has just the blank line and its "*".
  EXPECT_STREQ(line, "");

  PgnGame empty;
  std::memset(&empty, 0, sizeof empty);
  resetGame(empty);
  EXPECT_EQ(takeText(gameToText(empty)), "\n*");
}

// Only PGN's four endings end the movetext; any other Result tag gives "*", so that the
// text reads back as the same game.
TEST(PgnWriter, TheResultEndsTheMovetextOnlyWhenItIsAnEnding) {
  // A tag such as "e4" written as the ending would be read back as a move. "1-0 " with its blank
  // shows that the match is exact.
  const std::pair<const char*, const char*> cases[] = {
      {"1-0", "1-0"}, {"0-1", "0-1"}, {"1/2-1/2", "1/2-1/2"}, {"*", "*"},
      {"Draw", "*"},  {"", "*"},      {"1-0 ", "*"},           {"1/2", "*"}, {"e4", "*"},
  };
  for (const auto& [result, ending] : cases) {
    SCOPED_TRACE(result);
    testing::GamePointer game = parseGameText(std::string("[Event \"x\"]\n[Result \"") + result + "\"]\n\n1. e4 e5 *");
    std::string written = takeText(gameToText(*game));
    ASSERT_TRUE(written.ends_with(std::string("\n\n1. e4 e5 ") + ending)) << written;
    testing::GamePointer again = parseGameText(written);
    // The tag comes back unchanged even where the movetext ended in "*".
    EXPECT_STREQ(again->tags[TAG_RESULT], result);
    EXPECT_EQ(describeLine(again->first), describeLine(game->first));
    EXPECT_EQ(takeText(gameToText(*again)), written);
  }
}

TEST(PgnWriter, MoveNumbersNagsCommentsAndVariations) {
  // Black's move gets a number only at the start of a line or after a variation, not after a
  // comment or NAG. In the fourth case the reader chains 1. c4 to 1. d4 and the writer puts it
  // inside, so variations that stood side by side come out nested. In the last case the first line
  // has 77 columns, and " 8." would make 80.
  struct WriterCase {
    const char* read;
    const char* written;
  } cases[] = {
      {"1. e4 e5 2. Nf3", "1. e4 e5 2. Nf3"},
      {"1. e4 (1. d4) e5", "1. e4 (1. d4) 1... e5"},
      {"1. e4 e5 (1... c5 2. Nf3) 2. Nf3", "1. e4 e5 (1... c5 2. Nf3) 2. Nf3"},
      {"1. e4 (1. d4 d5) (1. c4) e5", "1. e4 (1. d4 (1. c4) 1... d5) 1... e5"},
      {"1. e4 $1 $14 {the best} e5", "1. e4 $1 $14 {the best} e5"},
      {"1. e4 {a} e5 {b}", "1. e4 {a} e5 {b}"},
      {"1. e4 e5 2. Nf3 Nc6 3. Bb5 Nf6 4. O-O Nxe4 5. Re1 Nd6 6. Nxe5 Be7 7. Bf1 Nxe5 8. Rxe5 O-O",
       "1. e4 e5 2. Nf3 Nc6 3. Bb5 Nf6 4. O-O Nxe4 5. Re1 Nd6 6. Nxe5 Be7 7. Bf1 Nxe5\n8. Rxe5 O-O"},
  };
  for (const WriterCase& test : cases) {
    SCOPED_TRACE(test.read);
    EXPECT_EQ(movetextOf(test.read), test.written);
  }

  testing::GamePointer game = parseGameText("[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 b - - 0 7\"]\n\n7... Kd7 8. e4 *");
  EXPECT_EQ(takeText(movetextToText(game->first, "*")), "7... Kd7 8. e4 *");
  // Without a tree the ending stands alone, with no blank before it.
  EXPECT_EQ(takeText(movetextToText(nullptr, "1/2-1/2")), "1/2-1/2");
  EXPECT_EQ(takeText(movetextToText(nullptr, "")), "");
}

TEST(PgnWriter, WrittenTreesReadBackAsTheSameTree) {
  const char* texts[] = {
      "1. e4 (1. d4 d5) (1. c4) e5",
      "1. e4 e5 (1... c5 2. Nf3 (2. c3 d5 (2... Nf6)) d6 3. d4) (1... e6) 2. Nf3 $2 {why} Nc6",
      "1. d4 (1. e4 (1. c4 (1. Nf3))) d5 (1... Nf6 2. c4 (2. Nf3)) 2. c4 *",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    testing::GamePointer game = parseMoves(text);
    // The written text may nest variations that stood side by side in the source, so trees are
    // compared, not texts. Writing the second tree must then give the same text again.
    std::string written = takeText(movetextToText(game->first, "*"));
    testing::GamePointer again = parseMoves(written);
    EXPECT_EQ(describeLine(again->first), describeLine(game->first)) << written;
    EXPECT_EQ(takeText(movetextToText(again->first, "*")), written);
  }
}

TEST(PgnWriter, WrapsAtBlanksWithinSeventyNineColumns) {
  std::string movetext;
  const char* shuffle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  for (int i = 0; i < 400; i++) movetext += std::string(shuffle[i % 4]) + (i % 7 == 0 ? " {a comment here}" : "") + " ";
  // The run of 100 letters fits in no line, so it has to go over the limit. The move before it
  // already has a comment, as its index 399 is 57 * 7, and the reader keeps the later one.
  testing::GamePointer game = parseMoves(movetext + "{" + std::string(100, 'w') + "} Nf3");
  std::string written = takeText(movetextToText(game->first, "1-0"));
  std::istringstream lines(written);
  std::string line, joined;
  int count = 0;
  while (std::getline(lines, line)) {
    count++;
    bool longWord = line.find(' ') == std::string::npos || line.find(std::string(100, 'w')) != std::string::npos;
    EXPECT_TRUE(line.size() <= PGN_LINE_WIDTH || longWord) << line;
    // One blank per line break restores the unwrapped text. Reading the wrapped text itself would
    // leave line ends inside comments, and the trees would differ.
    joined += (joined.empty() ? "" : " ") + line;
  }
  EXPECT_GT(count, 20);
  EXPECT_EQ(joined.find("  "), std::string::npos);
  testing::GamePointer again = parseMoves(joined);
  EXPECT_EQ(describeLine(again->first), describeLine(game->first));
}

TEST(PgnWriter, DeepTreesAndLongLinesWithoutRecursion) {
  // Every alternative is written inside the one before it, so a long chain nests deep.
  constexpr int ALTERNATIVES = 2000;
  Position start = testing::readPosition(START_POSITION_FEN);
  // The tree is linked by hand, so the reader's nesting limit plays no part. Each node has the
  // start position and no previous move, as a replacement of the first move must.
  GameNode* first = newGameNode(start, nullptr);
  first->from = G1;
  first->to = F3;
  for (int i = 0; i < ALTERNATIVES; i++) {
    GameNode* alternative = newGameNode(start, nullptr);
    alternative->from = i % 2 == 0 ? B1 : G1;
    alternative->to = i % 2 == 0 ? C3 : F3;
    appendVariation(first, alternative);
  }
  std::string written = takeText(movetextToText(first, "*"));
  EXPECT_EQ(written.substr(0, 30), "1. Nf3 (1. Nc3 (1. Nf3 (1. Nc3");
  size_t opened = 0;
  for (char c : written) opened += c == '(' ? 1 : 0;
  EXPECT_EQ(opened, static_cast<size_t>(ALTERNATIVES));
  // The nodes hang on a bare pointer, not in a GamePointer, so the test frees the tree itself.
  freeGameNodes(first);

  std::string shuffle;
  const char* moves[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  for (int i = 0; i < 20000; i++) shuffle += std::string(moves[i % 4]) + " ";
  testing::GamePointer game = parseMoves(shuffle);
  written = takeText(movetextToText(game->first, ""));
  // A wrap could fall within the last 14 characters, so line ends become blanks before the
  // comparison. 20000 plies are 10000 moves by each side.
  for (char& c : written) c = c == '\n' ? ' ' : c;
  EXPECT_EQ(written.substr(written.size() - 14), "10000. Ng1 Ng8");
}

// promotion is 0 when no pawn promotes. san is either the move's text or, for a move the position
// does not allow, the text in parentheses.
struct SanCase {
  const char* fen;
  Square from, to;
  int promotion;
  const char* san;
};

TEST(San, FormattingInThePosition) {
  // Here three black queens reach c3. The one on b4 shares its file with b2 and its rank with d4,
  // so it needs both: Qb4xc3. The one on b2 shares just a file and is told apart by its rank,
  // Q2xc3.
  const char* knights = "r2qkb1r/ppp2ppp/3p4/5b2/3PN3/n4N2/PPP1QPPP/R3K2R w KQkq - 0 1";
  const char* queens = "r3k2r/n3nppp/3n2P1/8/1q1q4/2B5/1q1pRPPP/5RK1 b kq - 0 1";
  const SanCase cases[] = {
      {knights, D4, D5, 0, "d5"},
      {knights, E1, G1, 0, "O-O"},
      {knights, E1, C1, 0, "O-O-O"},
      {knights, E4, D6, 0, "Nxd6+"},
      {knights, E4, F6, 0, "Nf6#"},
      {knights, F3, G5, 0, "Nfg5"},
      {knights, E4, G5, 0, "Neg5+"},  // the knight leaving e4 uncovers the queen
      {knights, B2, A3, 0, "bxa3"},
      {queens, E7, F5, 0, "(illegal move: e7-f5)"},  // pinned by the rook on e2
      {queens, D2, D1, BISHOP, "d1=B"},
      {queens, B4, C3, 0, "Qb4xc3"},
      {queens, B2, C3, 0, "Q2xc3"},
      {queens, D4, C3, 0, "Qdxc3"},
      {queens, D6, F5, 0, "Nf5"},  // the pinned knight is no rival
      {queens, D6, C8, 0, "Ndc8"},
      {"4k3/8/8/8/4N3/8/8/1N2K3 w - - 0 1", B1, D2, 0, "Nbd2"},
      {"4k3/8/8/8/4N3/8/8/1N2K3 w - - 0 1", E4, D2, 0, "Ned2"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", A1, A3, 0, "R1a3"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", A5, A3, 0, "R5a3"},
      {"8/7k/8/8/Q7/8/8/Q2QK3 w - - 0 1", A1, D4, 0, "Qa1d4"},
      {"8/7k/8/8/Q7/8/8/Q2QK3 w - - 0 1", D1, D4, 0, "Qdd4"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", E5, D6, 0, "exd6"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", E7, E8, QUEEN, "e8=Q+"},
      {"k6r/6P1/8/8/8/8/8/4K3 w - - 0 1", G7, H8, KNIGHT, "gxh8=N"},
      {"rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2", D8, H4, 0, "Qh4#"},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", E1, G1, 0, "O-O+"},
      {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", E1, F2, 0, "Kf2"},
      {"7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", F7, G7, 0, "Qg7#"},
      {"7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", F7, F8, 0, "Qf8#"},
      {"7k/5Q2/8/6K1/8/8/8/8 w - - 0 1", F7, G6, 0, "Qg6"},  // stalemate is no check
      {START_POSITION_FEN, E2, E5, 0, "(illegal move: e2-e5)"},
      {START_POSITION_FEN, E7, E5, 0, "(illegal move: e7-e5)"},
  };
  for (const SanCase& test : cases) {
    SCOPED_TRACE(std::string(test.fen) + " " + test.san);
    testing::TestContext context = testing::makeContext(test.fen);
    Position before = context->position;
    char san[SAN_TEXT_SIZE];
    formatMoveSan(*context, board::packMove(test.from, test.to, test.promotion), san);
    EXPECT_STREQ(san, test.san);
    // The formatter has to leave the context as it found it, position and ply alike, whatever it
    // does to detect check or mate.
    EXPECT_EQ(context->position, before);
    EXPECT_EQ(context->ply, 0);
    // What the formatter writes, the parser reads as the same move.
    if (san[0] != '(') {
      // The low sixteen bits hold the squares and the promotion; what the parser sets above them
      // is masked off.
      EXPECT_EQ(parseSanMove(san, before) & 0xFFFF, board::packMove(test.from, test.to, test.promotion));
    }
  }
}

TEST(San, AmbiguityBits) {
  testing::TestContext context = testing::makeContext("8/7k/8/8/Q7/8/8/Q2QK3 w - - 0 1");
  // 1 means that another man of the kind reaches the square, 2 that such a rival shares the file,
  // 4 that one shares the rank. For a1 to d4, a4 shares the file and d1 the rank: 1 + 2 + 4 = 7.
  // The queen on d1 shares just a rank, with a1, which gives 5.
  EXPECT_EQ(getSanAmbiguity(*context, board::packMove(A1, D4, 0)), 7);
  EXPECT_EQ(getSanAmbiguity(*context, board::packMove(A4, D4, 0)), 3);
  EXPECT_EQ(getSanAmbiguity(*context, board::packMove(D1, D4, 0)), 5);
  EXPECT_EQ(getSanAmbiguity(*context, board::packMove(D1, B3, 0)), 1);  // only a4 reaches b3 too
  EXPECT_EQ(getSanAmbiguity(*context, board::packMove(A1, B2, 0)), 0);
}

}  // namespace
}  // namespace varnholt::games
