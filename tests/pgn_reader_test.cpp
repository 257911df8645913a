// The PGN reader: the file index, tags, the movetext tree with comments, NAGs and
// variations, and texts and nesting of any size. Illegal moves halt the program, so they
// are tried through the round-trip program (pgn_program_test.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/move.h"
#include "games/game.h"
#include "games/pgn.h"
#include "tests/board_fixtures.h"
#include "tests/pgn_fixtures.h"
#include "tests/scratch_dir.h"

namespace varnholt::games {
namespace {

using testing::describeLine;
using testing::parseGameText;
using testing::parseMoves;

const char* const GAME_A = "[Event \"A\"]\n\n1. e4 e5 *\n";
const char* const GAME_B = "[Event \"B\"]\n\n1. d4 *\n";

// One text and the byte offsets of its games. An offset is that of the '[' itself, behind any
// byte-order mark, notes or blank lines: "notes" and two line ends put the first game at 7.
struct IndexCase {
  const char* what;
  std::string text;
  std::vector<uint64_t> starts;
};

// Indexes the text and returns a copy of the game starts, without the extra entry behind the last
// one. The file stays open, and the caller has to close it with closePgnFile.
std::vector<uint64_t> indexText(const ScratchDir& dir, const std::string& text, PgnFile& file) {
  writeWholeFile(dir.file("index.pgn"), text);
  EXPECT_EQ(openPgnFile(file, dir.file("index.pgn").c_str()), 0);
  return std::vector<uint64_t>(file.gameOffsets, file.gameOffsets + file.gameCount);
}

// A '[' starts a game only at the start of the file or after an empty line, and not while a
// comment is open. Blanks and carriage returns leave a line empty: game A has 24 bytes, the line
// of two blanks behind it 4, so game B starts at 28.
TEST(PgnIndex, FindsGameStartsAfterBlankLinesOutsideComments) {
  const std::string a = GAME_A, b = GAME_B;
  // The head with its '{' takes 17 bytes and the x's 8173, so the '}' is byte 8190. The two line
  // ends that follow are bytes 8191 and 8192, on either side of the boundary, so the scanner must
  // carry its state into the next chunk to see the empty line.
  std::string longFirst = "[Event \"long\"]\n\n{" + std::string(8192 - 19, 'x') + "}";  // its end: byte 8190
  const IndexCase cases[] = {
      {"first byte", a + "\n" + b, {0, a.size() + 1}},
      {"blank lines first", "\n\n \n" + a, {4}},
      {"several blank lines between", a + "\n\n\n" + b, {0, a.size() + 3}},
      {"blanks and carriage returns on the empty line", a + "  \r\n" + b, {0, a.size() + 4}},
      {"carriage-return line ends", "[Event \"A\"]\r\n\r\n1. e4 *\r\n\r\n[Event \"B\"]\r\n", {0, 26}},
      {"text before the first game", "notes\n\n" + a, {7}},
      {"tags on following lines", "[Event \"A\"]\n[Site \"S\"]\n\n1. e4 *", {0}},
      {"a blank line and '[' inside a comment", "[Event \"A\"]\n\n1. e4 {see\n\n[this]} e5 *", {0}},
      {"a comment that ended", "[Event \"A\"]\n\n1. e4 {note} e5\n\n" + b, {0, 30}},
      {"no '[' after a blank line", "1. e4 e5\n[Event \"A\"]\n", {}},
      {"a byte-order mark first", "\xEF\xBB\xBF" + a, {3}},
      {"an empty line across the chunk boundary", longFirst + "\n\n" + b, {0, 8193}},
  };
  ScratchDir dir(false);
  for (const IndexCase& test : cases) {
    SCOPED_TRACE(test.what);
    PgnFile file;
    EXPECT_EQ(indexText(dir, test.text, file), test.starts);
    // The table has one entry more than there are games: an end mark one past the file's size,
    // from which the last game gets its length. It is there even when no game was found.
    EXPECT_EQ(file.gameOffsets[file.gameCount], test.text.size() + 1);
    // Games are numbered from 1, so 0 and the count plus one are both out of range and give null.
    EXPECT_EQ(readGame(file, 0), nullptr);
    EXPECT_EQ(readGame(file, file.gameCount + 1), nullptr);
    closePgnFile(file);
    EXPECT_EQ(file.gameCount, 0u);
    EXPECT_EQ(file.stream, nullptr);
  }
}

TEST(PgnIndex, GameTextsAreTheTrimmedBytesUpToTheNextGame) {
  ScratchDir dir(false);
  PgnFile file;
  // The newline before game A is not part of its text, which starts at the '['. Blanks and line
  // ends behind each game are trimmed, and the caller frees the texts.
  indexText(dir, std::string("\n") + GAME_A + "\r\n\r\n" + GAME_B + "  \n", file);
  ASSERT_EQ(file.gameCount, 2u);
  char* first = readGameText(file, 1);
  char* last = readGameText(file, 2);
  EXPECT_STREQ(first, "[Event \"A\"]\n\n1. e4 e5 *");
  EXPECT_STREQ(last, "[Event \"B\"]\n\n1. d4 *");
  std::free(first);
  std::free(last);
  closePgnFile(file);

  EXPECT_EQ(openPgnFile(file, dir.file("missing.pgn").c_str()), -1);
}

TEST(PgnIndex, PositionsBeyondFourGigabytesInBothBuilds) {
  // The scanner keeps positions whole...
  PgnFile file;
  // The table is set up by hand, with no file opened, because the scanner works on a chunk in
  // memory and adds its finds here.
  file.gameCount = 0;
  file.offsetCapacity = PGN_OFFSET_GROWTH;
  file.gameOffsets = static_cast<uint64_t*>(std::malloc(PGN_OFFSET_GROWTH * sizeof(uint64_t)));
  // 5 GiB and 7 bytes do not fit in 32 bits: cut to that size, the start far + 1 would come out as
  // 1073741832.
  const uint64_t far = (uint64_t{5} << 30) + 7;
  // The state passed in says that a line has just ended, so the newline makes an empty line and
  // the '[' behind it starts a game at far + 1. The value returned is the state for the next
  // chunk.
  EXPECT_EQ(scanPgnChunk(file, SCAN_AFTER_LINE_END, "\n[", 2, far), SCAN_IN_TEXT);
  ASSERT_EQ(file.gameCount, 1u);
  EXPECT_EQ(file.gameOffsets[0], far + 1);

  // ...and a game that lies there is read from there (a sparse file costs no disk).
  ScratchDir dir(false);
  std::string name = dir.file("sparse.pgn");
  std::FILE* out = fopen64(name.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(fseeko64(out, static_cast<off64_t>(far + 1), SEEK_SET), 0);
  std::fputs(GAME_B, out);
  std::fclose(out);
  file.stream = fopen64(name.c_str(), "rb");
  file.fileName = nullptr;
  ASSERT_NE(file.stream, nullptr);
  // The end mark follows the rule of the index: start plus length gives the file's size, and one
  // is added.
  file.gameOffsets[1] = far + 1 + std::strlen(GAME_B) + 1;
  char* text = readGameText(file, 1);
  EXPECT_STREQ(text, "[Event \"B\"]\n\n1. d4 *");
  std::free(text);
  closePgnFile(file);
}

TEST(PgnIndex, TheTableGrowsPastItsFirstThousandGames) {
  ScratchDir dir(false);
  std::string text;
  for (int i = 0; i < 2500; i++) text += std::string(GAME_B) + "\n";
  PgnFile file;
  std::vector<uint64_t> starts = indexText(dir, text, file);
  ASSERT_EQ(starts.size(), 2500u);
  EXPECT_EQ(starts[2499], 2499 * (std::strlen(GAME_B) + 1));
  testing::GamePointer last(readGame(file, 2500));
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last->tags[TAG_EVENT], "B");
  closePgnFile(file);
}

TEST(PgnReader, TagValues) {
  const std::string value300(300, 'v');
  // getTagValue searches the whole text, so a tag inside a comment is found, and "White" also
  // matches the start of "WhiteElo". A value that lacks either quote reads as empty. The literal
  // in the last case is split because \xB8 would otherwise take the b and e of "benhavn" as hex
  // digits.
  struct TagCase {
    const char* what;
    std::string text;
    const char* name;
    std::string value;
  } cases[] = {
      {"plain", "[Site \"Wijk aan Zee\"]\n[White \"A\"]", "Site", "Wijk aan Zee"},
      {"absent", "[Site \"x\"]", "White", ""},
      {"an Elo tag first fills White", "[WhiteElo \"2700\"]\n[White \"Kasparov\"]", "White", "2700"},
      {"a quote inside the value", "[White \"The \"Tal\" Memorial\"]", "White", "The \"Tal\" Memorial"},
      {"empty value", "[White \"\"]\n[Black \"B\"]", "White", ""},
      {"no closing quote", "[White \"open", "White", ""},
      {"no opening quote", "[White x]", "White", ""},
      {"found in the movetext too", "[Event \"E\"]\n\n1. e4 {[Round \"9\"]} *", "Round", "9"},
      {"long values are cut", "[Event \"" + value300 + "\"]", "Event", value300.substr(0, 255)},
      {"non-ASCII text", "[Site \"K\xC3\xB8" "benhavn\"]", "Site", "K\xC3\xB8" "benhavn"},
  };
  for (const TagCase& test : cases) {
    SCOPED_TRACE(test.what);
    char slot[PGN_TAG_SIZE];
    // Filled with 'z' so that a case expecting "" fails if the slot is left unwritten, and so that
    // a cut value must bring its own terminating zero.
    std::memset(slot, 'z', sizeof slot);
    getTagValue(test.text.c_str(), test.name, slot);
    EXPECT_EQ(std::string(slot), test.value);
  }
}

TEST(PgnReader, MovetextTrees) {
  // In the tree a variation stands in parentheses behind the move it replaces. Of two comments on
  // a move the later one stays, and a comment before a line's first move is dropped. A ')' without
  // its '(' ends the movetext, while an open comment or variation runs to the end of the text.
  struct TreeCase {
    const char* movetext;
    const char* tree;
  } cases[] = {
      {"1. e4 e5 2. Nf3 Nc6 1-0", "e2e4 e7e5 g1f3 b8c6"},
      {"1. e4 e5 2. Nf3", "e2e4 e7e5 g1f3"},
      {"1.e4 e5 2.Nf3!? Nc6?! 3.Bb5+- a6 1/2-1/2", "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6"},
      {"1. e4 (1. d4 d5) (1. c4) e5", "e2e4 (d2d4 d7d5) (c2c4) e7e5"},
      {"1. e4 e5 (1... c5 2. Nf3 (2. c3) d6) 2. Nf3", "e2e4 e7e5 (c7c5 g1f3 (c2c3) d7d6) g1f3"},
      {"{before} 1. e4 {one} {two} e5 $1 $3 *", "e2e4{two} e7e5[$1 $3]"},
      {"1. e4 ({start} 1. d4 {end}) e5", "e2e4 (d2d4{end}) e7e5"},
      {"1. e4 () e5", "e2e4 e7e5"},
      {"( 1. e4 ) 1. d4", "e2e4"},  // a '(' before any move is skipped; its ')' ends the movetext
      {"1. e4 e5 ) 2. Nf3", "e2e4 e7e5"},
      {"1. e4 {an open comment", "e2e4{an open comment}"},
      {"1. e4 (1. d4 d5", "e2e4 (d2d4 d7d5)"},
      {"1. e4 $14) 1... e5", "e2e4[$14]"},
      {"1. e4 e5 2. Nf3 Nc6 3. Bb5 Nf6 4. O-O Bc5 5. c3 O-O *", "e2e4 e7e5 g1f3 b8c6 f1b5 g8f6 e1g1 f8c5 c2c3 e8g8"},
      {"1. d4 e5 2. dxe5 f5 3. exf6 *", "d2d4 e7e5 d4e5 f7f5 e5f6"},
      {"1.e4\r\n{a\r\ncomment}\r\ne5\r\n*", "e2e4{a\r\ncomment} e7e5"},
  };
  for (const TreeCase& test : cases) {
    SCOPED_TRACE(test.movetext);
    testing::GamePointer game = parseMoves(test.movetext);
    EXPECT_EQ(describeLine(game->first), test.tree);
    EXPECT_EQ(game->last, nullptr);
  }
}

TEST(PgnReader, VariationsShareThePositionAndPreviousOfTheMoveTheyReplace) {
  testing::GamePointer game = parseMoves("1. e4 e5 (1... d5 2. exd5) (1... c5) 2. Nf3 *");
  const GameNode* e5 = game->first->next;
  // Both variations replace e5, yet c5 hangs on d5: the replacements of one move form a single
  // chain, in the order of the text.
  const GameNode* d5 = e5->alternative;
  const GameNode* c5 = d5->alternative;
  ASSERT_NE(c5, nullptr);
  for (const GameNode* node : {d5, c5}) {
    EXPECT_EQ(node->previous, game->first);
    // A node holds the position before its move, so moves that replace each other have equal
    // positions. Their previous is the move before them, not the one replaced.
    EXPECT_EQ(node->position, e5->position);
  }
  EXPECT_EQ(d5->next->previous, d5);
  EXPECT_EQ(d5->next->position.moveNumber, 2);
  EXPECT_EQ(d5->next->position.activeColor, WHITE);
  EXPECT_EQ(e5->next->position.moveNumber, 2);
  EXPECT_STREQ(game->movetext, "1. e4 e5 (1... d5 2. exd5) (1... c5) 2. Nf3 *");
}

TEST(PgnReader, GamesFromAFenTag) {
  int result = 1;
  testing::GamePointer game = parseGameText(
      "[SetUp \"1\"]\n[FEN \"4k3/P7/8/8/8/8/8/4K2R w K - 0 30\"]\n\n30. a8=N Kd7 31. O-O *", &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(describeLine(game->first), "a7a8=8 e8d7 e1g1");
  // The FEN starts at move 30 and the number goes up after Black's move, so the third node has 31.
  EXPECT_EQ(game->first->position.moveNumber, 30);
  EXPECT_EQ(game->first->next->next->position.moveNumber, 31);

  // The same FEN check as the protocol's: a refused position refuses the game.
  for (const char* fen : {"8/8/8/8/8/8/8/8 w - - 0 1", "4k2R/8/8/8/8/8/8/4K3 w - - 0 1", "",
                          "4k3/8/8/8/P2KN3P/8/8/4K3 w - - 0 1"}) {
    // The refused positions are a board without kings, one where the side to move could capture
    // the king, an empty text, and one with a rank of nine files and two white kings.
    SCOPED_TRACE(fen);
    game = parseGameText(std::string("[SetUp \"1\"]\n[FEN \"") + fen + "\"]\n\n1. Kd2 *", &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(game->first, nullptr);
    // The tags are kept even when the game is refused.
    EXPECT_STREQ(game->tags[TAG_FEN], fen);
  }
}

TEST(PgnReader, WithoutAnEmptyLineThereIsNoMovetext) {
  testing::GamePointer game = parseGameText("[Event \"A\"]\n1. e4 e5 *");
  // The movetext begins behind the first empty line; with none, the moves are not read at all. A
  // line with just a carriage return counts as empty.
  EXPECT_EQ(game->movetext, nullptr);
  EXPECT_EQ(game->first, nullptr);
  game = parseGameText("[Event \"A\"]\r\n\r\n1. e4 *");
  EXPECT_EQ(describeLine(game->first), "e2e4");
}

TEST(PgnReader, CommentsNagsAndTokensOfAnyLength) {
  const std::string comment(1 << 20, 'c');
  const std::string nag = "$" + std::string(100000, '1');
  // A token starting with 'x' is skipped as no move; a long run of e's, by contrast, is tried as a
  // move and halts the program.
  const std::string word(5000, 'x');
  testing::GamePointer game =
      parseMoves("1. e4 {" + comment + "} " + nag + " e5 " + word + " 2. Nf3 {\xE2\x80\x94 caf\xC3\xA9} *");
  ASSERT_NE(game->first, nullptr);
  EXPECT_EQ(game->first->comment, comment);
  EXPECT_EQ(game->first->nag, nag);
  EXPECT_EQ(describeLine(game->first->next), "e7e5 g1f3{\xE2\x80\x94 caf\xC3\xA9}");

  // NAG texts grow with the text, not with its square: a second '$' ends a NAG.
  std::string manyNags;
  for (int i = 0; i < 100000; i++) manyNags += "$1 ";
  game = parseMoves("1. e4 $1$3 e5 " + std::string(100000, '$') + " Nf3 " + manyNags + "*");
  EXPECT_STREQ(game->first->nag, "$1 $3");
  // A '$' alone is a NAG, and NAGs are joined by one blank: 100000 signs and 99999 blanks make
  // 199999 characters. The "$1" texts on the next move make 200000 and 99999.
  EXPECT_EQ(std::strlen(game->first->next->nag), 2 * 100000 - 1u);
  EXPECT_EQ(std::strlen(game->first->next->next->nag), 3 * 100000 - 1u);
}

// A chain of knight moves that returns to the start every four plies.
std::string knightShuffle(int plies) {
  const char* moves[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
  std::string text;
  for (int i = 0; i < plies; i++) text += std::string(moves[i % 4]) + " ";
  return text;
}

TEST(PgnReader, NestingUpToTheLimitIsReadDeeperIsRefused) {
  // Each variation nests inside the one before: "1. Nf3 (1. Nc3 (1. Nf3 (...".
  auto nested = [](int depth) {
    // Depth 2 gives "1. Nf3 (1. Nc3 (1. Nf3)) Nf6 *". The closing marks lead back to the main
    // line, where Nf6 has to land.
    std::string text = "1. Nf3";
    for (int i = 0; i < depth; i++) text += i % 2 == 0 ? " (1. Nc3" : " (1. Nf3";
    return text + std::string(static_cast<size_t>(depth), ')') + " Nf6 *";
  };
  int result = 1;
  testing::GamePointer game = parseGameText("[Event \"x\"]\n\n" + nested(MAX_VARIATION_NESTING), &result);
  EXPECT_EQ(result, 0);
  int depth = 0;
  // Variations nested on the same move come out flat, each chained to the one before, so the
  // length of the chain is the depth.
  for (const GameNode* node = game->first->alternative; node != nullptr; node = node->alternative) depth++;
  EXPECT_EQ(depth, MAX_VARIATION_NESTING) << "every variation replaces the same first move";
  EXPECT_EQ(describeLine(game->first->next), "g8f6");

  for (int deeper : {MAX_VARIATION_NESTING + 1, 100000}) {
    game = parseGameText("[Event \"x\"]\n\n" + nested(deeper), &result);
    EXPECT_EQ(result, -1) << deeper;
    // Nothing half-built is left behind: the tree and the movetext are both null, at one level too
    // many as at 100000.
    EXPECT_EQ(game->first, nullptr);
    EXPECT_EQ(game->movetext, nullptr);
  }

  // Nesting inside later moves counts the same way.
  // Each variation replaces the fifth move of the line before, from the start position.
  std::string deepLines;
  // Four plies bring the knights home and the fifth plays Nf3 again. The '(' takes that fifth move
  // back, so the next five are legal from the start position once more.
  for (int i = 0; i < MAX_VARIATION_NESTING + 1; i++) deepLines += knightShuffle(5) + "(";
  game = parseGameText("[Event \"x\"]\n\n" + deepLines, &result);
  EXPECT_EQ(result, -1);

  // A long main line is no nesting at all.
  game = parseMoves(knightShuffle(20000));
  int length = 0;
  for (const GameNode* node = game->first; node != nullptr; node = node->next) length++;
  EXPECT_EQ(length, 20000);
}

TEST(San, ParsingAgainstThePosition) {
  // The text is read leniently: the 'x' of Nxf3 is not checked, an unknown letter after '=' gives
  // a queen, and "Oops" is long castling. The kind of man is not negotiable: "e4" is a pawn's move
  // even if only a rook could go there. When two men qualify, the one on the higher square is
  // taken, f8 before b8 for "Nd7".
  struct SanCase {
    const char* fen;
    const char* san;
    Move move;
  } cases[] = {
      {START_POSITION_FEN, "e4", board::packMove(E2, E4, 0)},
      {START_POSITION_FEN, "e3+!", board::packMove(E2, E3, 0)},
      {START_POSITION_FEN, "Nf3", board::packMove(G1, F3, 0)},
      {START_POSITION_FEN, "Ng1f3", board::packMove(G1, F3, 0)},
      {START_POSITION_FEN, "Nxf3", board::packMove(G1, F3, 0)},
      {START_POSITION_FEN, "N", NO_MOVE},
      {START_POSITION_FEN, "Nf9", NO_MOVE},
      {START_POSITION_FEN, "Qd3", NO_MOVE},
      {START_POSITION_FEN, "e1", NO_MOVE},
      {START_POSITION_FEN, "z4", NO_MOVE},
      // Disambiguation by file and by rank, and the highest legal candidate.
      {"1n2kn2/8/8/8/8/8/8/4K3 b - - 0 1", "Nbd7", board::packMove(B8, D7, 0)},
      {"1n2kn2/8/8/8/8/8/8/4K3 b - - 0 1", "Nfd7", board::packMove(F8, D7, 0)},
      {"1n2kn2/8/8/8/8/8/8/4K3 b - - 0 1", "Nd7", board::packMove(F8, D7, 0)},
      {"1n2kn2/8/8/8/8/8/8/4K3 b - - 0 1", "Ncd7", NO_MOVE},
      {"7k/8/8/8/8/4R3/8/4RK2 w - - 0 1", "R1e2", board::packMove(E1, E2, 0)},
      {"7k/8/8/8/8/4R3/8/4RK2 w - - 0 1", "R3e2", board::packMove(E3, E2, 0)},
      {"7k/8/8/8/8/4R3/8/4RK2 w - - 0 1", "Re2", board::packMove(E3, E2, 0)},
      {"4k3/8/8/8/7b/8/3N1N2/4K3 w - - 0 1", "Ne4", board::packMove(D2, E4, 0)},  // f2 is pinned
      // Pawns: captures, en passant, promotions.
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", "exd6", board::packMove(E5, D6, 0)},
      {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 2", "exd3", board::packMove(E4, D3, 0)},
      {"4k3/8/8/8/8/8/p7/4K3 b - - 0 1", "a1", board::packMove(A2, A1, 0)},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a8=N", board::packMove(A7, A8, KNIGHT)},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a8=X", board::packMove(A7, A8, QUEEN)},
      {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a8Q", board::packMove(A7, A8, 0)},
      {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "axb8=R+", board::packMove(A7, B8, ROOK)},
      // Castling, and moves of another man from the square the text implies.
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O", board::packMove(E8, G8, 0)},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-O", board::packMove(E8, C8, 0)},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "Oops", board::packMove(E1, C1, 0)},
      {"7k/8/8/8/8/8/8/K3R3 w - - 0 1", "O-O", NO_MOVE},
      {"7k/8/8/8/8/4R3/8/K7 w - - 0 1", "e4", NO_MOVE},
      {"4k3/8/8/3p4/4B3/8/8/K7 w - - 0 1", "exd5", NO_MOVE},
      {"4k3/8/8/8/8/8/8/KB6 w - - 0 1", "Na1c3", NO_MOVE},
  };
  for (const SanCase& test : cases) {
    SCOPED_TRACE(std::string(test.fen) + " " + test.san);
    Position position = testing::readPosition(test.fen);
    Move move = parseSanMove(test.san, position);
    // The value part is taken off both sides, which leaves squares and promotion. "a8Q" without
    // its '=' comes back with promotion 0, so it is not the same move as a8 with a queen.
    EXPECT_EQ(board::withoutMoveValue(move), board::withoutMoveValue(test.move));
  }
}

}  // namespace
}  // namespace varnholt::games
