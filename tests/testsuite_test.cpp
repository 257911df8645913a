// The test-suite runner through the real program: its output lines, which positions count
// as solved, "-d", unusable games, and suites made from EPD tactics files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scratch_dir.h"

namespace {

// Runs the engine program with "-t" on small PGN suites and checks its exit status, output and
// log. Each test has its own scratch directory: testGame builds the games, runSuite writes them to
// suite.pgn and starts the program, and the test then searches the text it gets back. The
// golden-file test first masks clocks, node counts and times, which differ between runs. The last
// test has a separate tool make the suites from EPD lines before the engine solves them. An empty
// text does not pass allOf, so a missing number is not taken for one.
bool allOf(const std::string& text, const char* characters) {
  return !text.empty() && text.find_first_not_of(characters) == std::string::npos;
}

// "N: hh:mm:ss PV VALUE NODES" with the clock and the node count masked; the line as it
// was when it has another form.
std::string maskIterationLine(const std::string& line) {
  const size_t colon = line.find(": ");
  if (colon == std::string::npos || !allOf(line.substr(0, colon), "0123456789")) return line;
  const size_t clock = colon + 2;
  // The length is tested first, so the eight clock characters and the space after them exist
  // before they are read.
  if (line.size() < clock + 9 || !allOf(line.substr(clock, 8), "0123456789:") || line[clock + 8] != ' ') return line;
  const std::string rest = line.substr(clock + 9);
  // The node count is whatever follows the last space, since the line of moves has spaces of its
  // own: "1: 00:00:00 1. Ra8# (#1) 25" becomes "1: hh:mm:ss 1. Ra8# (#1) N".
  const size_t last = rest.rfind(' ');
  if (last == std::string::npos || !allOf(rest.substr(last + 1), "0123456789,")) return line;
  return line.substr(0, clock) + "hh:mm:ss " + rest.substr(0, last) + " N";
}

// The runner's output with the clock texts, node counts and milliseconds masked.
std::string maskCounts(const std::string& output) {
  std::istringstream lines(output);
  std::string masked;
  for (std::string line; std::getline(lines, line);) {
    line = maskIterationLine(line);
    // "N nodes in M msec"
    const size_t in = line.find(" nodes in ");
    // " nodes in " has 10 characters and " msec" 5, so a length above in + 15 leaves at least one
    // digit for the time and keeps the unsigned subtraction below from wrapping.
    if (in != std::string::npos && line.size() > in + 15 && line.compare(line.size() - 5, 5, " msec") == 0 &&
        allOf(line.substr(0, in), "0123456789") && allOf(line.substr(in + 10, line.size() - 5 - in - 10), "0123456789"))
      line = "N nodes in M msec";
    // "..., N nodes" at the end of a summary
    if (line.size() > 6 && line.compare(line.size() - 6, 6, " nodes") == 0) {
      // Steps back over digits and grouping commas and stops at the space. In "3/6 solved, 1,234
      // nodes" it stops after "solved, ", so the separating comma is not taken for part of the
      // number.
      size_t count = line.size() - 6;
      while (count > 0 && ((line[count - 1] >= '0' && line[count - 1] <= '9') || line[count - 1] == ',')) --count;
      if (count < line.size() - 6 && count >= 2 && line.compare(count - 2, 2, ", ") == 0)
        line = line.substr(0, count - 2) + ", N nodes";
    }
    // getline drops the line ends and each line gets one back, so the golden file has to end with
    // a newline.
    masked += line + "\n";
  }
  return masked;
}

// One test game in the runner's form: tags, then the movetext.
std::string testGame(const std::string& white, const std::string& fen, const std::string& movetext) {
  std::string tags = "[White \"" + white + "\"]\n[Black \"?\"]\n";
  // An empty fen leaves out both tags, which gives a game without a set-up position.
  if (!fen.empty()) tags += "[SetUp \"1\"]\n[FEN \"" + fen + "\"]\n";
  return tags + "\n" + movetext + "\n\n";
}

// White mates at once with Ra8#, so any other listed best move must leave the game unsolved.
const char* const BACK_RANK = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1";
// A mate in two that has exactly two keys, Rc1 and Rc2, as the tests below rely on.
const char* const TWO_ROOK_MOVES = "8/8/2RBB3/4np2/3kp3/4p3/4K3/8 w - - 0 1";

RunResult runSuite(const ScratchDir& dir, const std::string& suite, const std::string& options = "") {
  // The name is fixed because the tests look for 'suite.pgn' in the output; a second call in one
  // directory would replace the first suite.
  writeWholeFile(dir.file("suite.pgn"), suite);
  return runEngine(dir, options + " -t suite.pgn", "");
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search resumes one character after each hit, so overlapping matches count too.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

}  // namespace

TEST(TestSuite, OutputOfTwoMateProblemsMatchesTheGoldenFile) {
  ScratchDir dir(false);
  std::string golden = std::string(VARNHOLT_TEST_DATA) + "/golden/";
  writeWholeFile(dir.file("two-positions.pgn"), readWholeFile(golden + "two-positions.pgn"));
  RunResult run = runEngine(dir, "-t two-positions.pgn", "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(maskCounts(run.output), readWholeFile(golden + "two-positions.out"));
  // The runner writes its lines to the log as well (the farewell is not the runner's).
  std::string log = readWholeFile(dir.file("varnholt.log"));
  // Compared without masking: both texts come from the same run, so even clocks and node counts
  // must agree.
  EXPECT_EQ(log + "Main thread terminated.\n", run.output);
}

TEST(TestSuite, SolvedOnlyByTheListedBestMoveOrEveryMatingKey) {
  ScratchDir dir(false);
  // Games 1, 3 and 6 are the three solved ones. The keys of a mate problem must match as a set: a
  // missing key or an extra one fails, but naming Rc1 twice does no harm.
  std::string suite = testGame("best move", BACK_RANK, "1. Ra8# *") +
                      testGame("another best move", BACK_RANK, "1. Ra2 (1. Ra3) *") +
                      testGame("both keys [#2]", TWO_ROOK_MOVES, "1. Rc1 (1. Rc2) *") +
                      testGame("one key of two [#2]", TWO_ROOK_MOVES, "1. Rc1 *") +
                      testGame("a key too many [#2]", TWO_ROOK_MOVES, "1. Rc1 (1. Rc2) (1. Rc3) *") +
                      testGame("the same key twice [#2]", TWO_ROOK_MOVES, "1. Rc1 (1. Rc2) (1. Rc1) *");
  RunResult run = runSuite(dir, suite);
  EXPECT_EQ(run.status, 0);
  // Unsolved mate problems count but are not listed.
  EXPECT_NE(run.output.find("\nTestsuite 'suite.pgn': 3/6 solved, "), std::string::npos) << run.output;
  // Games 2, 4 and 5 are unsolved, yet only 2 is listed, as the others are mate problems.
  EXPECT_NE(run.output.find("\nNot solved: 2 \n"), std::string::npos) << run.output;
  // Every search ends with its node line; these are far too short for a knps line.
  EXPECT_EQ(countOf(run.output, " msec\n"), 6u);
  EXPECT_EQ(countOf(run.output, " knps\n"), 0u);
  // The clock text is part of the match, so this first iteration has to finish within a second.
  EXPECT_NE(run.output.find("\n1: 00:00:00 1. Ra8# (#1) "), std::string::npos);
}

TEST(TestSuite, MateProblemStopsAtThePositionsTimeLimitAsNotSolved) {
  // Ra8 mates at once, but a mate in 33 asks for every iteration up to 65 plies: only the
  // 60 s of a position end it. The timeout catches a search that does not stop.
  ScratchDir dir(false);
  writeWholeFile(dir.file("suite.pgn"), testGame("[#33]", BACK_RANK, "1. Ra8# *"));
  RunResult run = runInDirectory(dir, "timeout 180 '" VARNHOLT_ENGINE_PATH "' -t suite.pgn < /dev/null");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find(" knps\nGame 1 not solved: its mate search reached the time limit of 60000 ms.\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\nTestsuite 'suite.pgn': 0/1 solved, "), std::string::npos);
  EXPECT_NE(run.output.find("\nNot solved: \n"), std::string::npos) << "mate problems are not listed";
}

TEST(TestSuite, EvaluateOnlySearchesMateProblemsAlone) {
  ScratchDir dir(false);
  std::string suite =
      testGame("best move", BACK_RANK, "1. Ra8# *") + testGame("both keys [#2]", TWO_ROOK_MOVES, "1. Rc1 (1. Rc2) *");
  RunResult run = runSuite(dir, suite, "-d");
  EXPECT_EQ(run.status, 0);
  // The heading of game 2 splits the output, so that what is missing from game 1 can be checked
  // apart from the search of game 2.
  size_t second = run.output.find("\n2 (2): ");
  ASSERT_NE(second, std::string::npos) << run.output;
  std::string first = run.output.substr(0, second);
  // "******k*" is the eighth rank of BACK_RANK, which shows that the board is printed under the
  // heading.
  EXPECT_NE(first.find("\n1 (2): best move-?\n******k*\n"), std::string::npos) << first;
  EXPECT_NE(first.find("White to move\n"), std::string::npos);
  EXPECT_EQ(first.find("(#1)"), std::string::npos) << "no iteration line";
  EXPECT_EQ(first.find(" msec\n"), std::string::npos) << "no node line";
  EXPECT_EQ(countOf(run.output, " msec\n"), 1u);
  EXPECT_NE(run.output.find("\nTestsuite 'suite.pgn': 1/2 solved, "), std::string::npos) << run.output;
  // Game 1 is only evaluated: it counts in the total of 1/2 but is not listed as unsolved.
  EXPECT_NE(run.output.find("\nNot solved: \n"), std::string::npos);
}

TEST(TestSuite, UnusableGamesAreSkippedCountedAndListed) {
  ScratchDir dir(false);
  std::string suite = testGame("no moves", BACK_RANK, "*") + testGame("no FEN", "", "1. e4 *") +
                      // Without SetUp the moves are read from the start position.
                      "[White \"moves from elsewhere\"]\n[FEN \"" + BACK_RANK + "\"]\n\n1. e4 *\n\n" +
                      testGame("too deep [#40]", BACK_RANK, "1. Ra8# *") +
                      testGame("refused FEN", "8/8/8/8/8/8/8/8 w - - 0 1", "*") +
                      testGame("usable", BACK_RANK, "1. Ra8# *");
  RunResult run = runSuite(dir, suite);
  EXPECT_EQ(run.status, 0);
  // Skipped games stay in the total, which gives 1/6, and the matches that begin with a newline
  // also fix where the line starts.
  const char* lines[] = {
      "\n1 (6): no moves-?\nGame 1 skipped: it has no first move.\n",
      "\n2 (6): no FEN-?\nGame 2 skipped: it has no FEN tag the engine can search.\n",
      "\n3 (6): moves from elsewhere-\nGame 3 skipped: its moves do not start from its FEN position.\n",
      "\n4 (6): too deep [#40]-?\nGame 4 skipped: its mate is deeper than the mate search reaches.\n",
      "Game 5 skipped: it could not be read.\n",
      "\nTestsuite 'suite.pgn': 1/6 solved, ",
      "\nNot solved: 1 2 3 4 5 \n",
  };
  for (const char* line : lines) EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
  EXPECT_EQ(countOf(run.output, " msec\n"), 1u) << "only the usable game is searched";
}

TEST(TestSuite, LongListOfUnsolvedGamesIsWrittenWhole) {
  ScratchDir dir(false);
  std::string suite, expected = "\nNot solved: ";
  for (int i = 1; i <= 400; ++i) {
    suite += testGame("no moves", BACK_RANK, "*");
    expected += std::to_string(i) + " ";
  }
  RunResult run = runSuite(dir, suite);
  EXPECT_EQ(run.status, 0);
  // The list must be longer than 1024 characters for the test to mean anything. 400 numbers give 9
  // * 2 + 90 * 3 + 301 * 4 = 1492 characters, plus 13 for the heading, so fewer games could fall
  // below the limit.
  ASSERT_GT(expected.size(), 1024u);
  // The farewell must follow at once, so the list has to be complete and the last thing the runner
  // prints.
  EXPECT_NE(run.output.find(expected + "\nMain thread terminated.\n"), std::string::npos);
  EXPECT_NE(readWholeFile(dir.file("varnholt.log")).find(expected + "\n"), std::string::npos);
}

TEST(TestSuite, IllegalMoveHaltsWithTheFileAndGame) {
  ScratchDir dir(false);
  RunResult run = runSuite(dir, testGame("fine", BACK_RANK, "1. Ra8# *") + testGame("broken", BACK_RANK, "1. Ra9 *"));
  // Unlike a refused FEN, which only skips its game, an illegal move ends the program: the status
  // is 255 and no summary follows, although game 1 was fine.
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.output.find("### Illegal move: Ra9"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("suite.pgn"), std::string::npos);
  EXPECT_EQ(run.output.find("Testsuite 'suite.pgn'"), std::string::npos);
}

// Suites made from EPD files by the tests' tool: mate problems with every key that the
// brute-force finder knows, and WAC best moves. Only a few lines of each, to keep CI
// short; the full files are a measurement, run by hand.
TEST(TestSuite, ConvertedTacticsSuitesAreSolved) {
  ScratchDir dir(false);
  const std::string tactics = std::string(VARNHOLT_TEST_DATA) + "/tactics/";
  const struct {
    const char* epd;
    std::vector<int> lines;  // 1-based
  } suites[] = {
      {"mate-in-2.epd", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
      {"wacnew.epd", {1, 3, 4, 5, 6, 7, 8}},
  };
  // Both rounds use the same directory and file names, so the second suite replaces the files of
  // the first.
  for (const auto& suite : suites) {
    SCOPED_TRACE(suite.epd);
    std::istringstream all(readWholeFile(tactics + suite.epd));
    std::string chosen, line;
    // Lines are taken in file order, whatever the order of the numbers in the list.
    for (int number = 1; std::getline(all, line); ++number)
      if (std::find(suite.lines.begin(), suite.lines.end(), number) != suite.lines.end()) chosen += line + "\n";
    writeWholeFile(dir.file("chosen.epd"), chosen);
    // The macro must be a string literal, since it is joined to its neighbours at compile time.
    // The cd lets the tool use plain file names, and 2> keeps its report, written to standard
    // error, for the checks below.
    std::string command = "cd '" + dir.path + "' && '" VARNHOLT_SUITE_TOOL_PATH "' chosen.epd suite.pgn 2> convert.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string count = std::to_string(suite.lines.size());
    std::string report = readWholeFile(dir.file("convert.txt"));
    // The count comes from the list of line numbers, so a number past the end of the EPD file
    // fails here and not as a smaller suite that still passes.
    EXPECT_NE(report.find(count + " positions written, 0 unusable"), std::string::npos) << report;
    EXPECT_NE(report.find("0 unsound, 0 with a key that does not mate"), std::string::npos) << report;
    RunResult run = runEngine(dir, "-t suite.pgn", "");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Testsuite 'suite.pgn': " + count + "/" + count + " solved"), std::string::npos)
        << run.output.substr(run.output.size() - 300);
  }
}
